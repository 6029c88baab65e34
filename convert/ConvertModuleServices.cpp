/*
 * Checks the services record by testing each listed function for a target and naming the first
 * empty one.
 */
#include "convert/ConvertModuleServices.h"

#include <utility>

const char* MissingConvertService(const ConvertModuleServices& services) {
    // The order decides which name is reported: with both ask and archive empty, the answer is
    // "ask". Of the nested conversion record, only backgroundDrawing is tested.
    const std::pair<bool, const char*> functions[] = {
        {bool(services.options), "options"},
        {bool(services.startMenu), "startMenu"},
        {bool(services.editDestinationOptions), "editDestinationOptions"},
        {bool(services.editProfile), "editProfile"},
        {bool(services.editTrack), "editTrack"},
        {bool(services.ask), "ask"},
        {bool(services.chooseFiles), "chooseFiles"},
        {bool(services.selectDvdTitle), "selectDvdTitle"},
        {bool(services.archive), "archive"},
        {bool(services.stopArchive), "stopArchive"},
        {bool(services.freeSpace), "freeSpace"},
        {bool(services.programFolder), "programFolder"},
        {bool(services.skinCommand), "skinCommand"},
        {bool(services.conversion.backgroundDrawing), "backgroundDrawing"},
    };
    // The names are string literals, so the returned pointer outlives this array.
    for (const auto& [present, name] : functions)
        if (!present)
            return name;
    return nullptr;
}
