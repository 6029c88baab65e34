// The conversion module in the program's surroundings: the services the program's composition gives
// it (its log, options, archive, dialogs and skin), with the test's multiplex window and answers.
#pragma once

#include "tests/convert/module/ModuleTestSupport.h"

#include "app/AppLog.h"
#include "app/Composition.h"
#include "app/tlxOptions.h"
#include "disc/ArchiveModule.h"
#include "tests/app/ProgramConversion.h"

#include <memory>

namespace convmodtest {

class ProgramModuleTest : public ModuleTest {
protected:
    void SetUp() override {
        log = &GetAppLog();
        ModuleTest::SetUp();
        tlxOptions& program = GetOptions();
        program.m_MovieDir = options.movieFolder.GetString();
        program.m_ImageDir = options.imageFolder.GetString();
        program.m_TempDir = options.tempFolder.GetString();
        program.m_ItemDir = (folder + "\\Items").c_str();
        program.m_bDeleteTempFiles = options.deleteTempFiles ? 1 : 0;
        program.m_bOverwriteFiles = options.overwriteFiles ? 1 : 0;
        // The program's disc archive, made as start-up makes it, takes the batches' discs.
        archive = std::make_unique<tlxArchiveModule>(ProgramArchiveServices(ProgramConversion()));
    }
    void TearDown() override {
        archive.reset();
        ModuleTest::TearDown();
    }

    // The program's services, but the test's multiplex window and answers to the module's questions.
    ConvertModuleServices ProgramServices() {
        ConvertModuleServices services = ProgramConvertServices(
            ProgramConversionServices(muxWindow, compressors, mpdx::Multiplexer::BesideProgram()), *archive);
        services.ask = [this](HWND, const CString& text, UINT type) { return Answer(text, type); };
        return services;
    }

    std::unique_ptr<tlxArchiveModule> archive;
};

} // namespace convmodtest
