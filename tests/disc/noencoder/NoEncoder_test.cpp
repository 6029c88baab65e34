// Runs where no still encoder library stands beside the program.
#include "disc/MenuStillPicture.h"
#include "foundation/LogReceiver.h"
#include "disc/StillEncoderLibrary.h"
#include "foundation/xLogger.h"
#include "tests/mpeg/BuildMultiplexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

// The call must answer -1 and return normally. The receiver's inner block ends before the log is
// read, and the log is declared outside it so that the entries remain.
TEST(MenuStillWithoutEncoder, FailsWithAnErrorEntryAndTheProgramGoesOn) {
    const auto video = std::filesystem::temp_directory_path() / ("tlx noencoder " + std::to_string(getpid()) + ".m1v");
    xLogger log;
    {
        ScopedLogReceiver receiver(log);
        MenuStillPicture picture(1, BuildMultiplexer());
        EXPECT_EQ(picture.EncodeMenuStill(video.c_str(), nullptr), -1);
    }
    bool reported = false;
    // GetNextAssoc moves pos on and sets it to null after the last entry, which ends the loop.
    for (POSITION pos = log.GetStartPosition(); pos;) {
        int key = 0;
        tlxLogEntry entry;
        log.GetNextAssoc(pos, key, entry);
        reported |= entry.level == xLogger::LevelError &&
                    std::string(entry.text.GetString()).find("z2o_vur.dll not found!") != std::string::npos;
    }
    EXPECT_TRUE(reported);
    // The suffix is added to the whole name, so the file looked for ends in ".m1v.mpg".
    EXPECT_FALSE(std::filesystem::exists(video.string() + ".mpg"));
    std::filesystem::remove(video);
}
