#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/ui/MailComposeViewController.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class Manager : public kit::ViewController, public kit::MailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinishWithResultError(kit::MailComposeViewController& c, kit::MailComposeResult r,
                                                       const kit::Error* e) override {
        results.push_back(int(r));
        if (e) errors.push_back(e->localizedDescription);
        c.dismissViewControllerAnimated(true);
    }
    std::vector<int> results;
    std::vector<std::string> errors;
};

std::shared_ptr<kit::MailComposeViewController> composer(Manager* delegate) {
    auto mail = std::make_shared<kit::MailComposeViewController>();
    mail->setMailComposeDelegate(delegate);
    mail->setSubject("Clip \xC3\xA9t\xC3\xA9.mp4 from Quorivista");
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7 + 3);
    mail->addAttachmentDataMimeTypeFileName(data, "", "Clip \xC3\xA9t\xC3\xA9.mp4");
    mail->setToRecipients({"friend@example.org"});
    mail->setMessageBodyIsHTML("Here it is.", false);
    return mail;
}

}  // namespace

TEST(MailComposer, SendHandsAValidMessageWithTheAttachmentToTheHook) {
    qvtest::UIEnvironment env;
    auto manager = std::make_shared<Manager>();
    env.show(manager);
    std::string handed;
    kit::MailComposeViewController::setMailSender([&](const kit::MailMessage& m) {
        handed = m.rfc5322();
        return true;
    });
    EXPECT_TRUE(kit::MailComposeViewController::canSendMail());
    auto mail = composer(manager.get());
    manager->presentViewController(mail, true);
    env.driver().settle();
    EXPECT_THAT(env.driver().dumpScreen(), HasSubstr("Attachment: Clip"));
    env.driver().tapBarItem("Send");
    EXPECT_THAT(manager->results, ElementsAre(int(kit::MailComposeResult::Sent)));
    EXPECT_EQ(manager->presentedViewController(), nullptr);
    kit::MailComposeViewController::setMailSender(nullptr);

    // An independent parser (Python's email package) reads it back.
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "mail.eml", handed);
    qvtest::writeFile(dir / "check.py",
                      "import email, email.policy, sys, hashlib\n"
                      "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
                      "assert m['To'] == 'friend@example.org'\n"
                      "print('subject', m['Subject'])\n"
                      "body = m.get_body(('plain',))\n"
                      "print('body', body.get_content().strip())\n"
                      "for part in m.iter_attachments():\n"
                      "    data = part.get_payload(decode=True)\n"
                      "    print('attachment', part.get_filename(), part.get_content_type(), len(data),\n"
                      "          data[:3].hex(), hashlib.sha1(data).hexdigest()[:8])\n"
                      "print('defects', len(m.defects) + sum(len(p.defects) for p in m.walk()))\n");
    std::string out;
    ASSERT_EQ(qvtest::run("python3 " + dir / "check.py" + " " + dir / "mail.eml", &out), 0) << out << handed.substr(0, 800);
    EXPECT_THAT(out, HasSubstr("subject Clip \xC3\xA9t\xC3\xA9.mp4 from Quorivista\n"));
    EXPECT_THAT(out, HasSubstr("body Here it is.\n"));
    EXPECT_THAT(out, HasSubstr("attachment Clip \xC3\xA9t\xC3\xA9.mp4 application/octet-stream 70000 030a11"));
    EXPECT_THAT(out, HasSubstr("defects 0"));
}

TEST(MailComposer, AHookThatFailsAndCancelReachTheDelegate) {
    qvtest::UIEnvironment env;
    auto manager = std::make_shared<Manager>();
    env.show(manager);
    kit::MailComposeViewController::setMailSender([](const kit::MailMessage&) { return false; });
    auto mail = composer(manager.get());
    manager->presentViewController(mail, false);
    env.driver().settle();
    env.driver().tapBarItem("Send");
    auto cancelled = composer(manager.get());
    manager->presentViewController(cancelled, false);
    env.driver().settle();
    env.driver().tapBarItem("Cancel");
    EXPECT_THAT(manager->results, ElementsAre(int(kit::MailComposeResult::Failed), int(kit::MailComposeResult::Cancelled)));
    EXPECT_EQ(manager->errors.size(), 1u);
    kit::MailComposeViewController::setMailSender(nullptr);
}

TEST(MailComposer, HeaderValuesCannotAddHeaders) {
    kit::MailMessage m;
    m.subject = "Hi\r\nBcc: victim@example.org";
    m.to = {"a@example.org\r\nX-Injected: 1"};
    std::string text = m.rfc5322();
    std::string headers = text.substr(0, text.find("\r\n\r\n"));
    EXPECT_THAT(headers, ::testing::Not(HasSubstr("\r\nBcc:")));
    EXPECT_THAT(headers, ::testing::Not(HasSubstr("\r\nX-Injected")));
}
