#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TextField.h"
#include "tests/web/BrowserFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using webtest::Browser;

namespace {

class Logins : public Browser {
protected:
    // The dialog, with the fields as a person finds them.
    std::shared_ptr<kit::AlertView> dialog() {
        EXPECT_TRUE(waitFor([&] { return driver().alert() != nullptr; })) << driver().dumpScreen();
        return driver().alert();
    }
    void type(const std::string& user, const std::string& password) {
        auto alert = dialog();
        ASSERT_TRUE(alert);
        driver().clearText(*alert->textFieldAtIndex(0));
        driver().typeText(*alert->textFieldAtIndex(0), user);
        driver().clearText(*alert->textFieldAtIndex(1));
        driver().typeText(*alert->textFieldAtIndex(1), password);
    }
    void login(const std::string& user, const std::string& password) {
        type(user, password);
        driver().pressAlertButton("OK");
    }
};

}  // namespace

TEST_F(Logins, TheDialogAnswersTheServerAndLaterRequestsOfTheSameServerAtOnce) {
    tapLink("Private area");
    auto alert = dialog();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Username & Password:");
    EXPECT_THAT(alert->buttonTitles(), ElementsAre("Cancel", "OK"));
    EXPECT_EQ(alert->alertViewStyle(), kit::AlertViewStyle::LoginAndPasswordInput);
    EXPECT_EQ(alert->textFieldAtIndex(0)->placeholder(), "User Name");
    EXPECT_EQ(alert->textFieldAtIndex(0)->tag(), 2222);
    EXPECT_EQ(alert->textFieldAtIndex(1)->placeholder(), "Password");
    EXPECT_TRUE(alert->textFieldAtIndex(1)->isSecureTextEntry());
    EXPECT_EQ(web().credentialState, WebViewController::CredentialState::Asking);
    login(qvtest::WebSite::kUser, qvtest::WebSite::kPassword);
    waitForTitle("Private");
    EXPECT_EQ(web().credentialState, WebViewController::CredentialState::Given);
    EXPECT_EQ(web().Username, qvtest::WebSite::kUser);
    EXPECT_EQ(web().URLTextField->text(), site.url("/private/")) << "no login in the address";

    tapLink("Next private");
    waitForTitle("Private next");
    EXPECT_FALSE(driver().alert()) << "answered without the dialog";
    EXPECT_FALSE(site.requestsWithLogin().empty());

    // Nothing of the login went to the settings store.
    auto settings = qvtest::readFile(kit::Paths::preferencesFile());
    EXPECT_THAT(settings, ::testing::Not(HasSubstr(qvtest::WebSite::kPassword)));

    // A newly opened browser screen asks again.
    nav->popViewControllerAnimated(false);
    openBrowser();
    tapLink("Private area");
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->textFieldAtIndex(1)->text(), "") << "a new screen knows no login";
    driver().pressAlertButton("Cancel");
    waitForTitle("Refused");
    EXPECT_EQ(web().credentialState, WebViewController::CredentialState::NotAsked);
    EXPECT_EQ(web().Username, "");
    EXPECT_EQ(web().Password, "");
}

TEST_F(Logins, ReturnInThePasswordFieldLoadsOnceAndKeepsNothing) {
    tapLink("Private area");
    type(qvtest::WebSite::kUser, qvtest::WebSite::kPassword);
    auto alert = dialog();
    driver().pressReturn(*alert->textFieldAtIndex(0));
    EXPECT_TRUE(alert->textFieldAtIndex(1)->isFirstResponder()) << "Return in the name moves to the password";
    driver().pressReturn(*alert->textFieldAtIndex(1));
    waitForTitle("Private");
    EXPECT_FALSE(driver().alert());
    EXPECT_EQ(web().credentialState, WebViewController::CredentialState::NotAsked);
    EXPECT_TRUE(web().givenCredentials.empty());
    tapLink("Next private");
    ASSERT_TRUE(dialog()) << "nothing was kept, so the next page asks";
}

TEST_F(Logins, WrongLoginsAreAskedForAgainAFewTimesOnly) {
    tapLink("Private area");
    login("viewer", "wrong");
    login("viewer", "wrong again");
    login("viewer", "still wrong");
    waitForTitle("Refused");
    EXPECT_FALSE(driver().alert()) << "the third refusal ends the asking";

    // The right one later works, and a refused login is not offered again by itself.
    web().backAction();
    waitForTitle("Media links");
    tapLink("Private area");
    login(qvtest::WebSite::kUser, qvtest::WebSite::kPassword);
    waitForTitle("Private");
}

// A login typed for one server is not offered to another: neither in the dialog, nor sent, nor
// handed to a download from there.
TEST_F(Logins, ALoginStaysWithItsServerAndItsDownloads) {
    qvtest::WebSite other("127.0.0.2");
    ASSERT_GT(other.port(), 0);
    tapLink("Private area");
    login(qvtest::WebSite::kUser, qvtest::WebSite::kPassword);
    waitForTitle("Private");

    load(other.url("/private/"));
    auto alert = dialog();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "");
    EXPECT_EQ(alert->textFieldAtIndex(1)->text(), "");
    driver().pressAlertButton("Cancel");
    waitForTitle("Refused");
    EXPECT_TRUE(other.requestsWithLogin().empty());

    // A download from the server the login was typed for goes with it...
    load(site.url("/private/film.mkv"));
    ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
    driver().pressActionSheetButton("Download");
    ASSERT_TRUE(waitFor([&] { return downloads().queue().finished().size() == 1; }));
    auto saved = downloads().queue().folder() + "/film.mkv";
    auto attributes = kit::FileManager::attributesOfItem(saved);
    ASSERT_TRUE(attributes) << saved;
    EXPECT_EQ(attributes->size, 65536u);
    // ... and never into the settings store.
    auto stored = kit::UserDefaults::standardUserDefaults().arrayForKey("downloadedArray");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["URL"].toText(), site.url("/private/film.mkv"));
    EXPECT_THAT(qvtest::readFile(kit::Paths::preferencesFile()), ::testing::Not(HasSubstr(qvtest::WebSite::kPassword)));

    // A download from elsewhere, or one that the server sends elsewhere, goes without it.
    web().downloadFile(other.url("/media/elsewhere.mkv"));
    web().downloadFile(site.url("/private/go?to=") + other.url("/media/moved.mkv"));
    ASSERT_TRUE(waitFor([&] { return downloads().queue().finished().size() == 3; })) << driver().dumpScreen();
    EXPECT_TRUE(other.requestsWithLogin().empty()) << ::testing::PrintToString(other.requests());
}
