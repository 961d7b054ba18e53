/*
 * Compares generated mail pages with the expected HTML character by character. A page is the head,
 * the content policy, the base style, an optional reading style, a fixed tail and the mail body,
 * joined in that order. A change to the page template therefore needs the same change in the
 * constants here.
 */
#include "QtPrinters.h"
#include "model/MailPage.h"

#include <gtest/gtest.h>

namespace {

// Ends inside the open content attribute; the policy follows, and baseStyle begins with the quote
// that closes it.
const QString head = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"");
const QString baseStyle = QStringLiteral(
    "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n<style>\n:root { color-scheme: light; }\nbody { margin: 16px 20px; font: 14px "
    "-apple-system, system-ui, sans-serif; background: white; color: #1d1d1f; word-wrap: break-word; }\nimg { max-width: 100%; height: auto; "
    "}\nimg[src^=\"cid:\"] { visibility: hidden; }\nblockquote { border-left: 2px solid #ccc; margin-left: 0; padding-left: 12px; color: #555; "
    "}\n");
const QString readingStyle = QStringLiteral(
    "body { max-width: 680px; margin: 32px auto; font-size: 17px; line-height: 1.55; } table { margin-left: auto !important; "
    "margin-right: auto !important; }");
const QString localPolicy = QStringLiteral(
    "default-src 'none'; img-src data:; media-src data:; style-src 'unsafe-inline'; font-src data:; form-action 'none'");
// Only images and media gain https:; fonts stay limited to data: URLs.
const QString remotePolicy = QStringLiteral(
    "default-src 'none'; img-src data: https:; media-src data: https:; style-src 'unsafe-inline'; font-src data:; form-action 'none'");

TEST(MailPage, PolicyAllowsHttpsOnlyForRemoteContent)
{
    EXPECT_EQ(MailPage::csp(false), localPolicy);
    EXPECT_EQ(MailPage::csp(true), remotePolicy);
}

TEST(MailPage, PagesAreAssembledExactly)
{
    const QString tail = QStringLiteral("\n</style></head><body>");
    EXPECT_EQ(MailPage::html({}, false, false), head + localPolicy + baseStyle + tail + QStringLiteral("</body></html>"));
    EXPECT_EQ(MailPage::html({}, true, true), head + remotePolicy + baseStyle + readingStyle + tail + QStringLiteral("</body></html>"));
    // The body goes in unescaped, script tag included. What keeps that script from running is the
    // policy: default-src 'none' also covers scripts.
    const QString body = QStringLiteral("<p>Hoi &amp; \"dag\"</p><script>alert(1)</script>");
    EXPECT_EQ(MailPage::html(body, false, false), head + localPolicy + baseStyle + tail + body + QStringLiteral("</body></html>"));
}

} // namespace
