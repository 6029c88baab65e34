// A multiplex whose window stays up until the test lets it end: a short clip's multiplex runs mostly
// beside the encoder, and what is left of it would end between two of a test's looks.
#pragma once

#include "mpeg/MplexDriver.h"
#include "tests/support/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace convmodtest {

// The multiplexer helper behind a stand-in that, once the helper has ended, keeps the run going (its
// output open) until released, 30 s at most. The program under test is made with its Multiplexer().
class HeldMultiplexEnd {
public:
    HeldMultiplexEnd() {
        const std::filesystem::path folder = std::getenv("XDG_RUNTIME_DIR"); // the run's own
        m_release = folder / "multiplex release";
        std::filesystem::remove(m_release); // an earlier test's
        m_standIn = folder / "held multiplexer";
        std::ofstream(m_standIn) << "#!/bin/sh\n'" << TLX_MPLEX_HELPER << "' \"$@\"\ncode=$?\n"
                                 << "n=0\nwhile [ ! -e '" << m_release.string() << "' ] && [ $n -lt 1500 ]; do "
                                 << "sleep 0.02; n=$((n + 1)); done\nexit $code\n";
        std::filesystem::permissions(m_standIn, std::filesystem::perms::owner_all);
    }
    ~HeldMultiplexEnd() { Release(); }
    mpdx::Multiplexer Multiplexer() const { return mpdx::Multiplexer(m_standIn.string()); }
    void Release() { std::ofstream(m_release) << "released"; }

private:
    std::filesystem::path m_release, m_standIn;
};

} // namespace convmodtest
