// Without the RealMedia plug-in beside the program (as on every system here) its options command
// reports the configuration error and opens nothing.
#include "tests/convert/EngineLog.h"
#include "convert/RealMediaPlugin.h"

#include <gtest/gtest.h>

TEST(RealMediaNotInstalledTest, OptionsReportTheConfigurationError) {
    EngineLog().SetErrorHook([](xLogger&, const CString&) {});
    EXPECT_EQ(LoadRealMediaPlugin(), 1);
    EXPECT_EQ(ShowRealMediaOptions(), 1);
    EXPECT_STREQ(EngineLog().GetAt(EngineLog().GetCount() - 1).text, "realVideo config error");
    EXPECT_STREQ(RealProducerFolder(), "");
}
