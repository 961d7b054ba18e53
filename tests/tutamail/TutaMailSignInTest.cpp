/*
 * Checks the session's life: login, resume and logout, and the account data these leave behind.
 * Login and resume both read the mail group, own address and own name from the answer; login also
 * hands back the credentials that a later resume or logout takes. Logout clears the group and
 * address whatever the bridge does. An unusable answer gives a LoginError, while a failed call
 * keeps its own error.
 */
#include "TutaMailFixture.h"

namespace {

using SignInTest = TutaMailTest;

TEST_F(SignInTest, loginCreatesASessionAndReadsTheAccount)
{
    // The membership whose groupType is the text "5" supplies the mail group; the other type and
    // the junk entry are passed over.
    bridge.answerJson("loginFacade.createSession", R"({
        "user": {"memberships": [{"groupType": "2", "group": "customer"}, "junk", {"groupType": "5", "group": "mail"}]},
        "userGroupInfo": {"mailAddress": "me@example.org", "name": "Ik"},
        "credentials": {"accessToken": "token", "userId": "u1"}})");
    const QJsonObject credentials = run(mail.login("me@example.org", "geheim"));
    // The raw string needs the extra dash in its delimiter, because the text after "Mavrel (Mac"
    // contains a parenthesis followed by a quote, which would end a plain one.
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"-(loginFacade.createSession ["me@example.org","geheim","Mavrel (Mac)",2,null])-"});
    EXPECT_EQ(compactJson(credentials), R"({"accessToken":"token","userId":"u1"})");
    EXPECT_EQ(mail.mailGroupId(), "mail");
    EXPECT_EQ(mail.ownAddress(), "me@example.org");
    EXPECT_EQ(mail.ownName(), "Ik");
}

TEST_F(SignInTest, loginFailsWithoutAMailGroup)
{
    // Near misses: the number 5 is not the text "5", and the first membership of type "5" decides,
    // even when it has no group and a later one has.
    const char *answers[] = {
        R"({"user": {"memberships": [{"groupType": 5, "group": "mail"}]}, "credentials": {}})",
        R"({"user": {"memberships": [{"groupType": "5"}, {"groupType": "5", "group": "mail"}]}, "credentials": {}})",
        R"({"user": {"memberships": "5"}, "credentials": {}})",
        R"({"credentials": {}})",
        R"(["not", "a", "dictionary"])",
        "null",
    };
    for (const char *answer : answers) {
        bridge.answerJson("loginFacade.createSession", answer);
        EXPECT_EQ(failure<TutaMail::LoginError>(mail.login("a", "b")), "Geen mailbox gevonden voor dit account") << answer;
        EXPECT_EQ(mail.mailGroupId(), std::nullopt) << answer;
    }
}

TEST_F(SignInTest, loginWithoutCredentialsFailsButKeepsTheAccount)
{
    // The account is read before the credentials are checked, so the mail group is set although
    // login fails. A name that is no text becomes empty, while a missing address stays unset.
    bridge.answerJson("loginFacade.createSession", R"({
        "user": {"memberships": [{"groupType": "5", "group": "mail"}]}, "userGroupInfo": {"name": 3}, "credentials": "x"})");
    EXPECT_EQ(failure<TutaMail::LoginError>(mail.login("a", "b")), "Geen sessie ontvangen");
    EXPECT_EQ(mail.mailGroupId(), "mail");
    EXPECT_EQ(mail.ownAddress(), std::nullopt);
    EXPECT_EQ(mail.ownName(), "");
}

TEST_F(SignInTest, aFailedCallReachesTheCallerUnchanged)
{
    // Errors of the call are not turned into a LoginError, so a caller can tell a wrong password
    // or lost connection from an unusable answer.
    bridge.fail("loginFacade.createSession", "NotAuthenticatedError: wrong password");
    EXPECT_EQ(failure<TutaCallError>(mail.login("a", "b")), "loginFacade.createSession: NotAuthenticatedError: wrong password");
    bridge.fail("loginFacade.resumeSession", "ConnectionError: offline");
    EXPECT_EQ(failure<TutaCallError>(mail.resume({})), "loginFacade.resumeSession: ConnectionError: offline");
}

TEST_F(SignInTest, resumeReadsTheAccountFromASessionInStateZero)
{
    // The user data sits under "data" here, one level deeper than in the login answer.
    bridge.answerJson("loginFacade.resumeSession", R"({"state": 0, "data": {
        "user": {"memberships": [{"groupType": "5", "group": "mail"}]}, "userGroupInfo": {"mailAddress": "me@example.org"}}})");
    run(mail.resume(json(R"({"accessToken": "t"})").toObject()));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(loginFacade.resumeSession [{"accessToken":"t"},null,null])"});
    EXPECT_EQ(mail.mailGroupId(), "mail");
    EXPECT_EQ(mail.ownAddress(), "me@example.org");
    EXPECT_EQ(mail.ownName(), "");
}

TEST_F(SignInTest, resumeFailures)
{
    // State has to be the number 0: a missing one, the text "0" and 1 all fail as a session. Only
    // then is the mail group looked for, so state 0 without data gets the other message.
    const struct {
        const char *answer;
        const char *failure;
    } cases[] = {
        {R"({"state": 1})", "Sessie kon niet hervat worden"},
        {R"({"data": {}})", "Sessie kon niet hervat worden"},
        {R"({"state": "0"})", "Sessie kon niet hervat worden"},
        {"null", "Sessie kon niet hervat worden"},
        {R"({"state": 0})", "Geen mailbox gevonden voor dit account"},
        {R"({"state": 0, "data": {"user": {"memberships": [{"groupType": "2", "group": "g"}]}}})", "Geen mailbox gevonden voor dit account"},
    };
    for (const auto &c : cases) {
        bridge.answerJson("loginFacade.resumeSession", c.answer);
        EXPECT_EQ(failure<TutaMail::LoginError>(mail.resume({})), c.failure) << c.answer;
    }
}

TEST_F(SignInTest, logoutDeletesTheSessionWhenItHasATokenAndAlwaysResets)
{
    // Only a token that is text leads to deleteSession; resetSession follows in every case, also
    // without credentials.
    const struct {
        std::optional<const char *> credentials;
        std::vector<std::string> shapes;
    } cases[] = {
        {R"({"accessToken": "t"})", {R"(loginFacade.deleteSession ["t"])", "loginFacade.resetSession []"}},
        {R"({"accessToken": 5})", {"loginFacade.resetSession []"}},
        {R"({})", {"loginFacade.resetSession []"}},
        {std::nullopt, {"loginFacade.resetSession []"}},
    };
    for (const auto &c : cases) {
        // Logout clears the account, so each round signs in anew. signIn leaves no calls in the
        // record, as the comparison of shapes below relies on.
        signIn();
        std::optional<QJsonObject> credentials;
        if (c.credentials)
            credentials = json(*c.credentials).toObject();
        run(mail.logout(credentials));
        EXPECT_EQ(bridge.shapes(), c.shapes) << c.credentials.value_or("none");
        EXPECT_EQ(mail.mailGroupId(), std::nullopt);
        EXPECT_EQ(mail.ownAddress(), std::nullopt);
        EXPECT_EQ(mail.ownName(), "Ik"); // kept until the next sign-in
    }
}

TEST_F(SignInTest, logoutNeverFails)
{
    signIn();
    // Both calls fail here. The first failure must not keep the second call from being made, and
    // neither may reach the caller or keep the mail group set.
    bridge.fail("loginFacade.deleteSession", "ConnectionError: offline");
    bridge.fail("loginFacade.resetSession", "ConnectionError: offline");
    run(mail.logout(json(R"({"accessToken": "t"})").toObject()));
    EXPECT_EQ(bridge.keys(), (std::vector<std::string>{"loginFacade.deleteSession", "loginFacade.resetSession"}));
    EXPECT_EQ(mail.mailGroupId(), std::nullopt);
}

} // namespace
