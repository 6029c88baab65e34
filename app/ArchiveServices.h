// Connects the disc archive to the program's own windows and libraries: its long work shows the
// progress window, the data disc uses the burning library the options load, and the folders are the
// options' item, temporary and image folders.
#pragma once

class tlxArchiveModule;

void ConnectArchiveServices(tlxArchiveModule& module);
