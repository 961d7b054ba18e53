#pragma once

#include "Drive.h"
#include "JsonText.h"
#include "RecordingBridge.h"
#include "tuta/BridgeValue.h"
#include "tuta/TutaMail.h"

#include <gtest/gtest.h>

// A TutaMail over a recording bridge, on a manual clock.
class TutaMailTest : public ::testing::Test {
protected:
    // Signs in as "me@example.org" ("Ik") with the mail group "group"; the calls are forgotten.
    void signIn()
    {
        bridge.answerJson("loginFacade.createSession", R"({
            "user": {"memberships": [{"groupType": "5", "group": "group"}]},
            "userGroupInfo": {"mailAddress": "me@example.org", "name": "Ik"}, "credentials": {"accessToken": "t"}})");
        run(mail.login("me@example.org", "secret"));
        bridge.forget();
    }

    // The lookup from the mail group to the mail-set list "sets".
    void scriptMailSetList()
    {
        bridge.answerJson("restInterface.load", R"({"mailbox": "box"})");
        bridge.answerJson("restInterface.load", R"({"mailSets": {"mailSets": "sets"}})");
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTicking(std::move(task), clock);
    }

    // The description of the error that `task` fails with, checking its type.
    template<typename Error, typename T>
    std::string failure(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
        } catch (const Error &error) {
            return error.description().toStdString();
        }
        ADD_FAILURE() << "no failure of the expected type";
        return {};
    }

    ManualClock clock;
    RecordingBridge bridge{&clock};
    TutaMail mail{bridge, clock};
};
