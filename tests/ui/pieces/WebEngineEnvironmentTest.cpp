#include "ui/platform/WebEngineEnvironment.h"

#include <gtest/gtest.h>

// The environment set for Qt WebEngine before it starts: which Chromium flags mean drawing in
// software, and that a value the user set stays.

namespace {

TEST(WebEngineEnvironment, SoftwareDrawingIsTheGpuFlagsAsWholeWords)
{
    struct Case {
        const char *flags;
        bool software;
    };
    const Case cases[] = {
        {"", false},
        {"--disable-gpu", true},
        {"  --no-sandbox\t--disable-gpu ", true},
        {"--disable-gpu-compositing", true},
        {"--disable-gpu-sandbox", false},
        {"--disable-gpux", false},
        {"--enable-gpu-rasterization", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WebEngineEnvironment::drawsInSoftware(c.flags), c.software) << c.flags;
}

// Sets the variables of one case and gives back what they were afterwards.
class WebEngineEnvironmentSetting : public ::testing::Test {
protected:
    static constexpr const char *names[] = {"QTWEBENGINE_CHROMIUM_FLAGS", "QT_QUICK_BACKEND", "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"};

    void SetUp() override
    {
        for (const char *name : names)
            saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(names); ++i)
            saved.at(i) ? qputenv(names[i], *saved.at(i)) : qunsetenv(names[i]);
    }
    static void set(const char *name, const char *value)
    {
        value ? qputenv(name, value) : qunsetenv(name);
    }
    static std::optional<QByteArray> get(const char *name)
    {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }

    std::vector<std::optional<QByteArray>> saved;
};

TEST_F(WebEngineEnvironmentSetting, SoftwareQuickOnlyWithSoftwareChromiumAndAccessibilityAlwaysUnlessTheUserChose)
{
    struct Case {
        const char *flags;
        const char *quickBefore;
        const char *accessibilityBefore;
        std::optional<QByteArray> quick;
        QByteArray accessibility;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, std::nullopt, "1"},
        {"--disable-gpu", nullptr, nullptr, "software", "1"},
        {"--disable-gpu", "rhi", "0", "rhi", "0"},
        {"--enable-gpu-rasterization", nullptr, "1", std::nullopt, "1"},
    };
    for (const Case &c : cases) {
        set("QTWEBENGINE_CHROMIUM_FLAGS", c.flags);
        set("QT_QUICK_BACKEND", c.quickBefore);
        set("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", c.accessibilityBefore);
        WebEngineEnvironment::prepare();
        EXPECT_EQ(get("QT_QUICK_BACKEND"), c.quick) << (c.flags ? c.flags : "(no flags)");
        EXPECT_EQ(get("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"), c.accessibility) << (c.flags ? c.flags : "(no flags)");
    }
}

} // namespace
