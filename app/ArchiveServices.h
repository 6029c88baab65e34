// The program-wide entries onto the application's disc archive: a job of the conversion's post action
// or, without one, the archive wizard; the UDF image dialog. Without an application (or before its
// start-up made the archive) they write an error line and answer false.
#pragma once

struct ArchiveJob;

bool DoArchive(ArchiveJob* job);
bool DoUdfImage(int argument);
