#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

// Server passwords live in the keychain, not in the settings store. The settings entries that
// hold server credentials keep an empty text where the password goes; the keychain keeps the
// password under the entry's settings key and the item's own key. Reading an entry puts the
// passwords back; an entry that still holds a password in the settings store (written before
// this rule, or by hand) has it moved to the keychain when it is read.
namespace credentials {

// A dictionary from an item key to an array whose item `passwordIndex` is the password
// ("SMBSocketServer", "afpAutoServer", "ftpAutoServer", "FTPAutoFindServer", "ftpServer",
// "sftpServer"). Null when the entry is missing or no dictionary.
kit::Value readItems(std::string_view settingsKey, std::size_t passwordIndex);
// Sets one item (the whole array, password included) of such an entry; the other items stay.
void writeItem(std::string_view settingsKey, const std::string& itemKey, kit::Value item, std::size_t passwordIndex);
// Removes one item and its password.
void removeItem(std::string_view settingsKey, const std::string& itemKey);

// The SMB logins remembered per resolved Bonjour host name ("serverAddress", "userName",
// "passwd", and "workgroup" and "Alias" when typed). They live in a settings entry of their own,
// "SMBHostLogins" (host name -> record), never beside the app's settings, so a host named like a
// setting can overwrite nothing. Null when there is none for the host.
kit::Value readHostLogin(std::string_view host);
void writeHostLogin(std::string_view host, kit::Value record);
void removeHostLogin(std::string_view host);
inline constexpr std::string_view kHostLogins = "SMBHostLogins";

// An array of saved-server records, each with "passwd" ("informationArray",
// "WebDAVInformationArray", "NFSinformationArray"...). Each record's password is kept under its
// "serverAddress" and "userName". Null when missing.
kit::Value readRecords(std::string_view settingsKey);
void writeRecords(std::string_view settingsKey, const kit::Value& records);
// A saved list after saving `record` from the saved-server form: the element equal to `edited`
// replaced by it when editing (appended when none is), else every equal record removed and the
// record appended.
kit::Value updatedRecords(const kit::Value& stored, const kit::Value& edited, const kit::Value& record);
// Forgets the password of a record that leaves its array.
void forgetRecordPassword(std::string_view settingsKey, const kit::Value& record);

// The keychain item of one password (tests).
std::string account(std::string_view settingsKey, std::string_view itemKey);
inline constexpr std::string_view kService = "Quorivista server passwords";

}  // namespace credentials
