// A list object as item files hold them (a title, raw data, three entries and a cover path),
// stored by the seed writer and loaded by the item-file target.
#pragma once

#include "foundation/iArchive.h"
#include "foundation/xFilePath.h"

#include <string>

namespace fuzz {

struct SampleEntry : iArchiveItem {
    int seconds = 0;
    CString name;
    void Serialize(iArchive* ar) override {
        if (ar->IsStoring()) {
            ar->SetData("seconds", &seconds, 4);
            ar->SetString("name", name);
        } else {
            ar->GetData("seconds", &seconds, 4);
            ar->GetString("name", name);
        }
    }
};

struct SampleList : iArchiveItem {
    CString title = "Holiday";
    BYTE raw[16] = {1, 2, 3, 4};
    SampleEntry entries[3];
    xFilePath cover;
    void Serialize(iArchive* ar) override {
        if (ar->IsStoring()) {
            ar->SetString("title", title);
            ar->SetDataAt(1, raw, sizeof raw);
            ar->SetData("content", "content", 7);
        } else {
            ar->GetString("title", title);
            ar->GetDataAt(1, raw, sizeof raw);
            ar->GetDataPtr("content");
        }
        for (int i = 0; i < 3; ++i)
            ar->SerializeChildAt(i, &entries[i]);
        ar->SerializeChild("cover", &cover);
    }
};

} // namespace fuzz
