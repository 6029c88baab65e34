/*
 * Both entries look the archive up afresh on each call through one helper, which logs its absence,
 * so false means either no archive or that the archive's own call returned false.
 */
#include "app/ArchiveServices.h"

#include "app/AppLog.h"
#include "app/tlxApp.h"
#include "disc/ArchiveModule.h"

namespace {
tlxArchiveModule* ProgramArchive() {
    tlxArchiveModule* archive = TheApp() ? TheApp()->Archive() : nullptr;
    if (!archive)
        AppLog.Error("The disc archive is not ready: the program has not started.");
    return archive;
}
} // namespace

bool DoArchive(ArchiveJob* job) {
    tlxArchiveModule* archive = ProgramArchive();
    return archive && archive->DoArchive(job);
}

bool DoUdfImage(int argument) {
    tlxArchiveModule* archive = ProgramArchive();
    return archive && archive->DoUdfImage(argument);
}
