#include "OpeningSession.h"

// A mail opened from the network shows at once and gets its inline images afterwards.

namespace {

using namespace std::chrono_literals;

class InlineImagesTest : public OpeningSession {
protected:
    void SetUp() override
    {
        OpeningSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        show(folder(Folder::Kind::inbox));
        withImages = listed(QStringLiteral("Foto's van het weekend"));
        other = listed(QStringLiteral("Borrel vrijdag?"));
    }

    bool complete() const { return session().details() && !session().details()->imagesPending; }

    MailSummary withImages;
    MailSummary other;
};

TEST_F(InlineImagesTest, TheDetailsShowFirstAndTheImagesFollow)
{
    harness.control(QStringLiteral("delay"), {QStringLiteral("mailImages"), 300});
    ASSERT_TRUE(openMail(withImages));
    EXPECT_EQ(session().details()->imagesPending, true);
    EXPECT_FALSE(session().details()->html.contains(QLatin1String("data:image")));
    EXPECT_FALSE(stored(withImages));

    ASSERT_TRUE(waitUntil([&] { return complete(); }));
    EXPECT_EQ(session().detailsFor(), withImages.id);
    EXPECT_TRUE(session().details()->html.contains(QLatin1String("data:image/png")));
    EXPECT_TRUE(timed(QStringLiteral("inline images done")));
    EXPECT_TRUE(waitUntil([&] { return stored(withImages); }));
}

TEST_F(InlineImagesTest, ImagesArrivingAfterTheUserMovedOnAreStoredButNotShown)
{
    ASSERT_TRUE(openMail(other));
    harness.control(QStringLiteral("delay"), {QStringLiteral("mailImages"), 1000});
    ASSERT_TRUE(openMail(withImages));
    ASSERT_TRUE(openMail(other)); // from the body store
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("inline images done")); }));
    EXPECT_EQ(session().detailsFor(), other.id);
    EXPECT_TRUE(waitUntil([&] { return stored(withImages); }));

    harness.control(QStringLiteral("clearCalls"));
    ASSERT_TRUE(openMail(withImages));
    EXPECT_TRUE(complete());
    advance(400ms);
    EXPECT_FALSE(detailsAsked(withImages));
    EXPECT_TRUE(callsOf(QStringLiteral("mailImages")).isEmpty());
}

TEST_F(InlineImagesTest, ImagesStillFollowWhileTheNextMailIsBeingFetched)
{
    harness.control(QStringLiteral("delay"), {QStringLiteral("mailImages"), 300});
    ASSERT_TRUE(openMail(withImages));
    // The next mail's fetch is held up: the pane still holds the first mail's details.
    harness.control(QStringLiteral("delay"), {QStringLiteral("mailDetails"), 2000});
    select({other});
    ASSERT_TRUE(advanceUntil([&] { return callsOf(QStringLiteral("mailDetails")).size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return complete(); }));
    EXPECT_EQ(session().detailsFor(), withImages.id);
}

TEST_F(InlineImagesTest, AFailedImageFetchKeepsTheDetailsAndForgetsTheMail)
{
    harness.control(QStringLiteral("failNext"), {QStringLiteral("mailImages"), QStringLiteral("ConnectionError"), QStringLiteral("weg")});
    ASSERT_TRUE(openMail(withImages));
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("inline images failed")); }));
    EXPECT_TRUE(logged(QStringLiteral("inline images failed: mailImages: ConnectionError: weg")));
    EXPECT_EQ(session().details()->imagesPending, true);
    EXPECT_FALSE(session().fetchedAhead.contains(withImages.id));
    EXPECT_FALSE(session().error());
    EXPECT_FALSE(stored(withImages));
}

} // namespace
