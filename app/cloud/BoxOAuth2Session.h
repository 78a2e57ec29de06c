#pragma once
#include <string>

// The Box client's authorisation: the app's registration (client identifier and secret) and the
// tokens of the signed-in account. It posts its two notifications when the tokens are refreshed
// and when it becomes authenticated. Signing in and refreshing come with the Box browser.
class BoxOAuth2Session {
public:
    static constexpr const char* DidRefreshTokensNotification = "BoxOAuth2SessionDidRefreshTokensNotification";
    static constexpr const char* DidBecomeAuthenticatedNotification = "BoxOAuth2SessionDidBecomeAuthenticatedNotification";

    static BoxOAuth2Session& sharedSession();

    void setClientID(std::string id) { clientIdentifier = std::move(id); }
    void setClientSecret(std::string secret) { secretText = std::move(secret); }
    const std::string& clientID() const { return clientIdentifier; }
    const std::string& clientSecret() const { return secretText; }

    void setRefreshToken(std::string token) { refresh = std::move(token); }
    const std::string& refreshToken() const { return refresh; }

private:
    std::string clientIdentifier, secretText, refresh;
};
