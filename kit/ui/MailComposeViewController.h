#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Error.h"
#include "kit/ui/ViewController.h"

namespace kit {

class MailComposeViewController;
class Label;
class TextField;
class TextView;

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposeViewControllerDelegate : public virtual Object {
public:
    virtual void mailComposeControllerDidFinishWithResultError(MailComposeViewController&, MailComposeResult,
                                                               const Error*) {}
};

struct MailAttachment {
    std::vector<std::uint8_t> data;
    std::string mimeType;  // empty: application/octet-stream
    std::string fileName;
};

// A mail to hand over: the composer's fields, and the RFC 5322 message made of them (MIME,
// multipart/mixed with one part for the body and one per attachment, in Base64).
struct MailMessage {
    std::string subject;
    std::vector<std::string> to, cc, bcc;
    std::string body;
    bool isHTML = false;
    std::vector<MailAttachment> attachments;
    std::string from;  // empty: the user's login at localhost

    std::string rfc5322() const;
};

// The mail composer: a screen presented modally with the mail's fields; Send hands the message
// to the desktop's mail client (xdg-email, with the attachments as files in a private folder) or
// to the hook a test installs, and reports the result to its delegate; Cancel reports cancelled.
// canSendMail() is false when there is neither a hook nor a desktop mail client.
class MailComposeViewController : public ViewController {
public:
    MailComposeViewController();

    static bool canSendMail();
    using Sender = std::function<bool(const MailMessage&)>;
    static void setMailSender(Sender sender);  // null: the desktop's mail client

    void setSubject(std::string s) { msg.subject = std::move(s); }
    void setToRecipients(std::vector<std::string> r) { msg.to = std::move(r); }
    void setCcRecipients(std::vector<std::string> r) { msg.cc = std::move(r); }
    void setBccRecipients(std::vector<std::string> r) { msg.bcc = std::move(r); }
    void setMessageBodyIsHTML(std::string body, bool isHTML) {
        msg.body = std::move(body);
        msg.isHTML = isHTML;
    }
    void addAttachmentDataMimeTypeFileName(std::vector<std::uint8_t> data, std::string mimeType, std::string fileName);
    const MailMessage& message() const { return msg; }

    MailComposeViewControllerDelegate* mailComposeDelegate() const { return mailDelegate.get(); }
    void setMailComposeDelegate(MailComposeViewControllerDelegate* d) {
        mailDelegate = WeakRef<MailComposeViewControllerDelegate>(d);
    }

    // What a person does on the composer (its Send and Cancel bar items).
    void send();
    void cancel();

    void loadView() override;

private:
    void finish(MailComposeResult result, const Error* error);
    MailMessage msg;
    WeakRef<MailComposeViewControllerDelegate> mailDelegate;
    bool finished = false;
};

}  // namespace kit
