// Connects the disc archive to the program's own windows and libraries: its long work shows the
// progress window, the data disc uses the burning library the options load, and the folders are the
// options' item, temporary and image folders.
#pragma once

class tlxArchiveModule;
struct ArchiveJob;

void ConnectArchiveServices(tlxArchiveModule& module);

// The program's archive module, made and connected on first use.
tlxArchiveModule& GetArchiveModule();
// The program-wide entries: a job of the conversion's post action or, without one, the archive wizard;
// the UDF image dialog.
bool DoArchive(ArchiveJob* job);
bool DoUdfImage(int argument);
