// The services a test gives the disc archive. The record the module takes forwards every call to a
// member here, so a test changes a service while the module lives; they start as a program with no
// windows: no progress window, no thumbnails, dialogs that are cancelled, no files chosen, no burn,
// every file usable, the libraries found by name, the build's multiplexer helper.
#pragma once

#include "disc/ArchiveModuleServices.h"
#include "tests/mpeg/BuildMultiplexer.h"

#include <memory>
#include <utility>

namespace disctest {

struct TestArchiveServices {
    explicit TestArchiveServices(ArchiveFolders in = {}) : folders(std::move(in)) {}
    TestArchiveServices(const TestArchiveServices&) = delete;
    TestArchiveServices& operator=(const TestArchiveServices&) = delete;

    // The record for a module that does not outlive this object.
    ArchiveModuleServices Record() {
        ArchiveModuleServices r;
        r.folders = [this] { return folders; };
        r.progress = [this] { return progress(); };
        r.tracks.grabThumbnail = [this](const char* file, int64_t at, xDib& picture) {
            return grabThumbnail(file, at, picture);
        };
        r.tracks.editTrack = [this](const char* file, CString& title, int64_t& time, xDib& thumbnail) {
            return editTrack(file, title, time, thumbnail);
        };
        r.startMenu = [this](tlxArchiveMenu& menu) { return startMenu(menu); };
        r.multiplexer = multiplexer;
        r.wizard = [this](tlxArchiveModule& module) { wizard(module); };
        r.udfDialog = [this](tlxArchiveModule& module) { udfDialog(module); };
        r.chooseFiles = [this](int projectType) { return chooseFiles(projectType); };
        r.burner = [this](tlxArchiveModule& module) { return burner(module); };
        r.unusableCause = [this](const char* path) { return unusableCause(path); };
        r.mediaLength = [this](const char* path) { return mediaLength(path); };
        // No converter unless the test gives one before the record is made.
        r.fitTitle = fitTitle;
        r.loadVcdLibrary = [this] { return loadVcdLibrary(); };
        r.loadBurnLibrary = [this] { return loadBurnLibrary(); };
        return r;
    }

    ArchiveFolders folders;
    ArchiveProgressFactory progress = [] { return std::unique_ptr<iArchiveProgress>(); };
    ThumbnailGrabber grabThumbnail = [](const char*, int64_t, xDib&) { return false; };
    ArchiveTrackEditDialog editTrack = [](const char*, CString&, int64_t&, xDib&) { return false; };
    tlxArchiveMenu::MenuDialog startMenu = [](tlxArchiveMenu&) { return false; };
    mpdx::Multiplexer multiplexer = BuildMultiplexer();
    std::function<void(tlxArchiveModule&)> wizard = [](tlxArchiveModule&) {};
    std::function<void(tlxArchiveModule&)> udfDialog = [](tlxArchiveModule&) {};
    std::function<std::vector<CString>(int)> chooseFiles = [](int) { return std::vector<CString>(); };
    std::function<bool(tlxArchiveModule&)> burner = [](tlxArchiveModule&) { return false; };
    std::function<CString(const char*)> unusableCause = [](const char*) { return CString(); };
    std::function<int64_t(const char*)> mediaLength = [](const char*) { return int64_t(0); };
    decltype(ArchiveModuleServices::fitTitle) fitTitle;
    VcdLibraryLoader loadVcdLibrary = LoadVcdLibraryByName;
    BurnLibraryLoader loadBurnLibrary = LoadBurnLibraryByName;
};

} // namespace disctest
