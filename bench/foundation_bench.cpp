// Filling maps and writing and reading back a large keyed archive.
#include "foundation/xArchive.h"
#include "foundation/xMap.h"

#include "platform/mfc/CMemFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Each iteration starts with an empty map, so the time covers growing it and destroying it as well
// as the inserts.
void BM_MapFillIntKeys(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        xMap<int, int, int, int> m;
        for (int i = 0; i < n; ++i)
            m[i] = i;
        // Handing the count to DoNotOptimize makes the result observable, so the compiler can't
        // discard the fill.
        benchmark::DoNotOptimize(m.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MapFillIntKeys)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MapFillTextKeys(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The key texts are built before the timing loop, so formatting them isn't measured; the
    // vector then stays unchanged, which keeps the c_str() pointers valid.
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i)
        keys.push_back("C:\\video\\clip" + std::to_string(i) + ".mpg");
    for (auto _ : state) {
        xMap<CString, LPCSTR, int, int> m;
        for (int i = 0; i < n; ++i)
            m[keys[static_cast<size_t>(i)].c_str()] = i;
        benchmark::DoNotOptimize(m.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MapFillTextKeys)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Writes 65,535 named entries into a memory stream and reads them back.
void BM_ArchiveWriteRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("entry" + std::to_string(i));
    size_t bytes = 0;
    for (auto _ : state) {
        xArchive* a = xArchive::Open(nullptr);
        for (int i = 0; i < n; ++i)
            a->SetData(names[static_cast<size_t>(i)].c_str(), &i, 4);
        CMemFile file;
        {
            // The storing archive buffers its output, so it is closed, in its own scope, before
            // the file's length is taken.
            CArchive ar(&file, CArchive::store);
            a->Serialize(ar);
            ar.Close();
        }
        a->Close();
        bytes = static_cast<size_t>(file.GetLength());
        // Writing leaves the position at the end of the file; loading has to start from the
        // beginning.
        file.SeekToBegin();
        xArchive* b = xArchive::Open(nullptr);
        {
            CArchive ar(&file, CArchive::load);
            b->Serialize(ar);
        }
        int v = 0;
        // One lookup shows the loaded archive can be searched: with n = 65535 it asks for
        // "entry32767".
        b->GetData(names[static_cast<size_t>(n / 2)].c_str(), &v, 4);
        benchmark::DoNotOptimize(v);
        b->Close();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ArchiveWriteRead)->Arg(65535)->Unit(benchmark::kMillisecond);

} // namespace
