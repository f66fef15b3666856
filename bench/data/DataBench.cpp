// Data formats against their baselines, in the same run:
//   ParseFromStringEx of a 1 MB version-record-like text "return {...}" vs Lua 5.3
//   loading and running the same text (luaL_loadbuffer + lua_pcall, nothing more);
//   WriteToFileEx of that tree vs one fwrite of the same bytes into a temporary
//   file renamed over the target (what the writer does too);
//   CompressString of 10 MB vs zlib's compress2 at the same level;
//   MD5 of a 100 MB file vs the md5sum command.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "base/Files.h"
#include "base/Hash.h"
#include "data/GZipHelper.h"
#include "data/LuaTableText.h"

namespace {

using Common::Utils::GZipHelper;
using Common::Utils::LuaTableText;
namespace fs = std::filesystem;

// About 1 MB: nested tables four deep, quoted values, numbers, booleans, comments.
const std::string& RecordBody() {
    static const std::string body = [] {
        std::ostringstream out;
        int i = 0;
        // An entry is under 300 bytes, so the margin of 512 leaves room for the last one and the
        // wrapper lines, and the text stays just below 1 MiB.
        while (out.tellp() < (1 << 20) - 512) {
            // The values are computed from i, so the text is the same in each run. For i = 1, size
            // is 7919, crc is "9e3779b1" and cached is true. The crc product is unsigned and wraps
            // at 32 bits; std::dec must follow it, or the later numbers would come out in hex.
            out << "  bundle_" << i << " = { -- bundle " << i << "\n"
                << "    name = \"Assets/Res/Prefabs/item_" << i << ".prefab\", size = " << (i * 7919 % 100000)
                << ", crc = \"" << std::hex << (i * 2654435761u) << std::dec << "\", cached = "
                << ((i % 3) ? "true" : "false") << ",\n"
                << "    deps = { \"shared_" << (i % 17) << "\", \"shared_" << (i % 5) << "\", },\n"
                << "    meta = { ver = " << i % 9 << ", tags = { a = \"x\", b = \"y\", }, },\n"
                << "  },\n";
            ++i;
        }
        return out.str();
    }();
    return body;
}

// The same text for both sides: Lua runs it as a chunk, the reader takes the
// table between its first "{" and its last "}".
const std::string& RecordText() {
    static const std::string text = "-- version record\nreturn {\n" + RecordBody() + "}\n";
    return text;
}

// Each tree is freed when the next one has been built, so freeing it is timed
// too, and on memory the parse after it has pushed out of the caches, as Lua's
// collector frees its earlier results while later iterations run.
void BM_ParseFromStringEx(benchmark::State& state) {
    const std::string& text = RecordText();
    std::shared_ptr<LuaTableText> last;
    for (auto _ : state) {
        auto parsed = LuaTableText::ParseFromStringEx(text);
        if (!parsed.ok()) {
            state.SkipWithError(parsed.error().c_str());
            break;
        }
        last = std::move(parsed).value();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseFromStringEx)->Unit(benchmark::kMillisecond);

// One long-lived state, as a host keeps it; each result is dropped at once and
// the collector frees it while later iterations run, as the reader's figure
// includes freeing the tree of the iteration before.
void BM_LuaLoadAndCall(benchmark::State& state) {
    const std::string& chunk = RecordText();
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "version") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_settop(L, 0);
    }
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_LuaLoadAndCall)->Unit(benchmark::kMillisecond);

// The cost per byte must not grow with nesting depth. The text repeats one
// chain of `depth` tables under the same key, so the reader keeps the first
// chain and drops the others as repeated keys (BM_ParseDeepNesting); or gives
// each chain a key of its own, so that all of them stay in the tree
// (BM_ParseDeepNestingKept).
std::string NestedText(int depth, bool distinct) {
    std::string body;
    for (int n = 0; body.size() < (1 << 20); ++n) {
        if (distinct) {
            body += "t";
            body += std::to_string(n);
            body += "={v=1,";
        } else {
            body += "a={v=1,";
        }
        for (int i = 1; i < depth; ++i) body += "a={v=1,";
        for (int i = 0; i < depth; ++i) body += "},";
    }
    return body;
}

void ParseNested(benchmark::State& state, bool distinct) {
    const std::string body = NestedText(static_cast<int>(state.range(0)), distinct);
    std::shared_ptr<LuaTableText> last;
    for (auto _ : state) {
        auto parsed = LuaTableText::ParseFromString(body);
        if (!parsed.ok()) {
            state.SkipWithError(parsed.error().c_str());
            break;
        }
        last = std::move(parsed).value();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_ParseDeepNesting(benchmark::State& state) { ParseNested(state, false); }
BENCHMARK(BM_ParseDeepNesting)->Arg(2)->Arg(20)->Arg(190)->Unit(benchmark::kMillisecond);

void BM_ParseDeepNestingKept(benchmark::State& state) { ParseNested(state, true); }
BENCHMARK(BM_ParseDeepNestingKept)->Arg(2)->Arg(20)->Arg(190)->Unit(benchmark::kMillisecond);

// The process id separates runs going on at the same time. Within one process the same name gives
// the same path, which the exit handler for the MD5 file depends on.
std::string OutPath(const char* name) {
    return (fs::temp_directory_path() / (std::string("storey_bench_") + std::to_string(::getpid()) + name)).string();
}

void BM_WriteToFileEx(benchmark::State& state) {
    // Parsing happens before the loop, so only the writing is timed.
    auto tree = LuaTableText::ParseFromStringEx(RecordText()).value();
    const std::string path = OutPath("_write.txt");
    for (auto _ : state) {
        if (!tree->WriteToFileEx(path, "version").ok()) state.SkipWithError("write failed");
    }
    // The rate is based on the size of the file as written, which need not equal that of the
    // parsed text; it has to be read before the file is removed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
    fs::remove(path);
}
BENCHMARK(BM_WriteToFileEx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FwriteSameBytes(benchmark::State& state) {
    auto tree = LuaTableText::ParseFromStringEx(RecordText()).value();
    const std::string path = OutPath("_fwrite.txt");
    (void)tree->WriteToFileEx(path, "version");
    const std::string bytes = base::ReadFile(path).value();
    const std::string temp = path + ".tmp";
    for (auto _ : state) {
        std::FILE* file = std::fopen(temp.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        std::rename(temp.c_str(), path.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    fs::remove(path);
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& TenMegabytes() {
    static const std::string text = [] {
        std::string out;
        out.reserve(10 << 20);
        unsigned seed = 12345;
        while (out.size() < (10u << 20)) {
            // Unsigned arithmetic wraps, so the sequence is well defined and repeats in each run.
            // The lowest bit of such a sequence merely alternates, which is why the boolean below
            // uses bit 8.
            seed = seed * 1103515245u + 12345u;
            out += "{\"id\":" + std::to_string(seed % 100000) + ",\"name\":\"item_" + std::to_string(seed % 977) +
                   "\",\"ok\":" + ((seed >> 8) % 2 ? "true" : "false") + "}\n";
        }
        // Cuts the last record short, so that the input is exactly 10,485,760 bytes.
        out.resize(10u << 20);
        return out;
    }();
    return text;
}

void BM_CompressString(benchmark::State& state) {
    const std::string& text = TenMegabytes();
    for (auto _ : state) benchmark::DoNotOptimize(GZipHelper::CompressString(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CompressString)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2(benchmark::State& state) {
    const std::string& text = TenMegabytes();
    // compressBound gives the largest size the result can have, so one buffer allocated before the
    // loop is enough for each call.
    std::string out(compressBound(static_cast<uLong>(text.size())), '\0');
    for (auto _ : state) {
        // compress2 reads the capacity from `size` and stores the compressed length in it. Without
        // the reset, the second iteration would be told that the buffer is only as large as the
        // previous result.
        uLongf size = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);

const std::string& HundredMegabyteFile() {
    static const std::string path = [] {
        std::string p = OutPath("_md5.bin");
        std::string block(1 << 20, '\0');
        // A fixed pattern, so the file's contents do not change between runs. This 1 MiB block is
        // written 100 times below.
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) ^ (i >> 7));
        std::FILE* file = std::fopen(p.c_str(), "wb");
        for (int i = 0; i < 100; ++i) std::fwrite(block.data(), 1, block.size(), file);
        std::fclose(file);
        // atexit takes a plain function pointer, so the lambda cannot capture `p` and builds the
        // path again.
        std::atexit([] { std::remove(OutPath("_md5.bin").c_str()); });
        return p;
    }();
    return path;
}

void BM_Md5FileHex(benchmark::State& state) {
    // The first of the two MD5 benchmarks to run creates the file here, outside the timed loop.
    const std::string& path = HundredMegabyteFile();
    for (auto _ : state) benchmark::DoNotOptimize(base::Md5FileHex(path));
    // The product is computed in 64 bits; in a 32-bit int it would overflow from 21 iterations on,
    // as 21 × 104,857,600 is above 2,147,483,647.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (100 << 20));
}
BENCHMARK(BM_Md5FileHex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sumCommand(benchmark::State& state) {
    // The timed call includes starting the shell and md5sum, a small fixed cost next to reading
    // 100 MiB.
    const std::string command = "md5sum " + HundredMegabyteFile() + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (100 << 20));
}
// The hashing happens in a child process, so wall-clock time is what counts; BM_Md5FileHex uses it
// too, which keeps the two comparable.
BENCHMARK(BM_Md5sumCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The heap is kept as it grows: glibc otherwise hands freed memory back to the
// system (and takes large blocks from mmap) on thresholds it moves with the
// program's history, and every parse then pays page faults for its fresh memory
// in some runs and not in others (2.7 to 5 ms for the 1 MB parse on one build).
// This applies to the Lua baseline as much as to the reader.
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
