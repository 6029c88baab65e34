// The tests run the conversion engine in the program's surroundings: before the first test its
// services record is filled as the program fills it at start-up (the program's log and options, the
// options dialog, the archive, the skin).
#include "app/ConvertServices.h"

#include <gtest/gtest.h>

namespace {

class ProgramServices : public ::testing::Environment {
public:
    void SetUp() override { ConnectConvertEngine(); }
};

[[maybe_unused]] ::testing::Environment* const g_programServices =
    ::testing::AddGlobalTestEnvironment(new ProgramServices);

} // namespace
