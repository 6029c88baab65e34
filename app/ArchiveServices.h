// Connects the disc archive to the program's own windows and libraries: its long work shows the
// progress window, and the data disc uses the burning library the options load.
#pragma once

class tlxArchiveModule;

void ConnectArchiveServices(tlxArchiveModule& module);
