/*
 * Turns a manifest or a list of scripts into the bytes of a container, together with the
 * diagnostics found on the way. Each block is read and converted, then appended to a shared
 * ContainerWriter, so the order of the entries is the order in the container. A helper that cannot
 * go on throws BlockError through fail(); the loop over the entries catches it, notes the
 * diagnostic and goes on with the next block. Both ways end in finish(), which runs the task-set
 * checks only when no error came before and hands out the container only when none is left.
 */
#include "authoring/taskset_build.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "authoring/container_writer.h"
#include "authoring/map_builder.h"
#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"
#include "authoring/score_check.h"
#include "authoring/script_compiler.h"
#include "format/score_header.h"
#include "platform/cp866.h"
#include "platform/files.h"

namespace zev::authoring {
namespace {

// A problem that ends the making of one block.
struct BlockError {
    Diagnostic diagnostic;
};

// Being noreturn lets the functions below end in a catch block that calls it, with no value to
// return.
[[noreturn]] void fail(const Place& where, const std::string& text) {
    throw BlockError{{where, true, text}};
}

// The file's bytes; false with the reason when it cannot be read. Only a regular file of at
// most 256 MiB is read: a device or pipe could give bytes for ever.
bool readBytes(const std::string& path, std::string& bytes, std::string& reason) {
    constexpr int64_t kMaxSourceBytes = 256 << 20;
    bytes.clear();
    File in;
    if (!in.open(path)) {
        reason = in.lastErrorText();
        return false;
    }
    // A file that is not regular gets length -1 without being measured, so the test below refuses
    // it before any read.
    const int64_t length = in.isRegular() ? in.length() : -1;
    if (length < 0 || length > kMaxSourceBytes) {
        reason = !in.isRegular() ? "not a regular file"
                 : length < 0    ? in.lastErrorText()
                                 : "larger than 256 MiB";
        return false;
    }
    bytes.resize(static_cast<size_t>(length) + 1);  // one more tells a file that grew
    // The buffer is one byte longer than the file was. For a length of 100, a read of 101 bytes
    // means the file grew and one of 99 that it shrank; only exactly 100 is accepted. An empty
    // file reads 0 bytes into a buffer of 1 and passes.
    const int64_t got = in.read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (got != length) {
        reason = got < 0 ? in.lastErrorText() : "changed while it was read";
        return false;
    }
    bytes.pop_back();
    return true;
}

std::string readOrFail(const std::string& path, const Place& where) {
    std::string bytes, reason;
    // When the place already names this path, the message says "the file" instead of giving the
    // path twice.
    if (!readBytes(path, bytes, reason))
        fail(where, "cannot read " + (where.file == path ? "the file" : path) + ": " + reason);
    return bytes;
}

// A file the manifest names, in its folder. One that leaves the folder, by ".." or through
// a symbolic link, is refused before anything of it is read.
std::string pathInFolder(const std::string& folder, const std::string& file, const Place& where) {
    namespace fs = std::filesystem;
    // An absolute file name replaces the folder in this join, so it passes the test below only if
    // it points into the folder.
    const fs::path path = fs::path(folder) / file;
    std::error_code ec;
    // Symbolic links are resolved on both sides, or a folder that is itself reached through a link
    // would not match its own files. The weak form accepts a last part that does not exist.
    const fs::path base =
        fs::weakly_canonical(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    // The second call would reset ec, so it is made only when the first succeeded.
    const fs::path resolved = ec ? fs::path() : fs::weakly_canonical(path, ec);
    if (ec) return path.string();  // the read says what is wrong
    // The first component decides: with base /t/set, /t/other/a.png becomes ../other/a.png and is
    // refused, while a file called "..a" inside the folder is not. An empty result means that no
    // relative path exists.
    const fs::path inside = resolved.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..")
        fail(where, "the file " + file + " lies outside the task-set folder (it is " +
                        resolved.string() + ")");
    // The joined path is returned, not the resolved one, so messages show it as the user wrote it.
    return path.string();
}

std::vector<uint8_t> asBytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// MapError's text without the "line L, column C: " in front, which the place now carries.
std::string mapProblem(const MapError& e) {
    const std::string prefix =
        "line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": ";
    const std::string what = e.what();
    return what.starts_with(prefix) ? what.substr(prefix.size()) : what;
}

std::vector<uint8_t> compiled(const std::string& path, const Place& file, CheckedBlock& block) {
    // Path and text are stored in the block because the checks compile the source again to find
    // the places of their findings. A read error is reported at the given place, a compile error
    // at its line and column in the script.
    block.sourcePath = path;
    block.sourceUtf8 = readOrFail(path, file);
    try {
        return compileScript(block.sourceUtf8).bytes;
    } catch (const ScriptCompileError& e) {
        fail({path, e.line(), e.column()}, e.message());
    }
}

// checkSize sees the size from the header and refuses, before anything is decoded, an image
// that cannot be used.
RgbImage png(const std::string& path, const Place& file, const PngSizeCheck& checkSize) {
    readOrFail(path, file);  // a missing picture is reported as every other missing file
    try {
        // checkSize may itself throw BlockError. That is not a PngError, so the handler below
        // leaves it alone and its own message and place survive.
        return readPng(path, checkSize);
    } catch (const PngError& err) {
        fail(file, err.what());
    }
}

// A palette image: each pixel, row by row, is the next colour of the palette.
std::vector<PaletteColour> paletteOf(const std::string& path, const Place& where) {
    const RgbImage image = png(path, where, [&](uint32_t width, uint32_t height) {
        // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass as a
        // tiny image.
        if (uint64_t{width} * height > 256)
            fail(where, "a palette image has at most 256 pixels, one for each colour");
    });
    std::vector<PaletteColour> colours;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        colours.push_back({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
    return colours;
}

std::vector<uint8_t> picture(const std::string& path, const ManifestEntry& e, const Place& file,
                             const Place& entry, const std::string& folder) {
    // The size is tested against the entry's options while only the header is known. Both this
    // error and that of buildPicture are placed at the entry, where those options stand, with the
    // path in the text.
    const RgbImage image = png(path, file, [&](uint32_t width, uint32_t height) {
        try {
            checkPictureFits(width, height, e.picture);
        } catch (const PictureError& err) {
            fail(entry, path + ": " + err.what());
        }
    });
    std::vector<PaletteColour> palette;
    if (!e.paletteFile.empty()) {
        // A missing or unusable palette is reported at the palette's own column, not at that of
        // the picture file.
        const Place at{entry.file, entry.line, e.paletteColumn};
        palette = paletteOf(pathInFolder(folder, e.paletteFile, at), at);
    }
    try {
        return buildPicture(image, e.picture, palette);
    } catch (const PictureError& err) {
        fail(entry, path + ": " + err.what());
    }
}

std::vector<uint8_t> map(const std::string& path, const Place& file) {
    const std::string text = readOrFail(path, file);
    try {
        return buildMap(text);
    } catch (const MapError& e) {
        fail({path, e.line, e.column}, mapProblem(e));
    }
}

// Whatever is neither picture nor map counts as a script, so description, header and score entries
// must be sorted out before; buildTaskSet does so.
char blockType(EntryKind kind) {
    return kind == EntryKind::Picture ? 'A' : kind == EntryKind::Map ? 'B' : 'C';
}

// The block's bytes as the writer stored them, and the block as the checks see it.
void addToWriter(ContainerWriter& writer, CheckedBlock& block, std::string_view nameUtf8,
                 const Place& where, PackEffort effort) {
    BlockOptions options;
    options.mode = block.mode;
    options.effort = effort;
    try {
        writer.addBlock(block.type, nameUtf8, block.unpacked, options);
    } catch (const ContainerError& e) {
        fail(where, e.what());
    }
    // The container so far is parsed again to get the block as it was really stored: the name in
    // the container's encoding and the packed bytes, which the size checks need. The block just
    // added is the last one.
    const ParsedContainer parsed = parseContainer(writer.bytes());
    const ParsedBlock& added = parsed.blocks.back();
    block.name = added.name;
    block.stored.assign(added.data.begin(), added.data.end());
}

CheckedBlock makeBlock(ContainerWriter& writer, const ManifestEntry& e,
                       const std::string& manifestPath, const std::string& folder,
                       PackEffort effort) {
    const Place entry{manifestPath, e.line, e.column};
    // Two places on one line: problems with the file point at the file name, those with the block
    // as a whole at the start of the entry.
    const Place file{manifestPath, e.line, e.fileColumn};
    const std::string path = pathInFolder(folder, e.file, file);
    CheckedBlock block;
    block.type = blockType(e.kind);
    block.entry = entry;
    block.mode = e.compress;
    switch (e.source) {
        case SourceKind::Basic:
            block.unpacked = compiled(path, file, block);
            break;
        case SourceKind::Png:
            block.unpacked = picture(path, e, file, entry, folder);
            break;
        case SourceKind::MapText:
            block.unpacked = map(path, file);
            break;
        case SourceKind::Raw:
            // Raw bytes are taken unchanged for any type of block. The source path stays empty, so
            // later findings in a raw script point at the manifest entry.
            block.unpacked = asBytes(readOrFail(path, file));
            break;
    }
    addToWriter(writer, block, cp866ToUtf8(e.name), entry, effort);
    return block;
}

bool hasError(const std::vector<Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.error; });
}

// The checks over the blocks, and the container when nothing stops the build.
TaskSetBuild finish(const ContainerWriter& writer, std::vector<CheckedBlock> blocks,
                    std::vector<Diagnostic> diagnostics) {
    TaskSetBuild build;
    // After an error the list of blocks may be incomplete, and the checks would then report a
    // block that failed to build a second time, as missing in the scripts that name it.
    if (!hasError(diagnostics)) {
        const std::vector<Diagnostic> checks = checkTaskSet(blocks);
        diagnostics.insert(diagnostics.end(), checks.begin(), checks.end());
    }
    build.diagnostics = std::move(diagnostics);
    build.blocks = std::move(blocks);
    if (!hasError(build.diagnostics)) build.container = writer.bytes();
    return build;
}

std::string descriptionOf(const Manifest& manifest) {
    for (const ManifestEntry& e : manifest.entries)
        if (e.kind == EntryKind::Description) return cp866ToUtf8(e.name);
    return {};
}

}  // namespace

bool TaskSetBuild::ok() const {
    return !hasError(diagnostics);
}

TaskSetBuild buildTaskSet(const Manifest& manifest, const std::string& manifestPath,
                          const std::string& folder, PackEffort effort) {
    std::vector<Diagnostic> diagnostics;
    ContainerWriter writer(descriptionOf(manifest));
    // The score header is written before the loop, so it stands ahead of the blocks wherever its
    // line is in the manifest; the loop then skips that entry.
    const ManifestEntry* score = scoreEntryOf(manifest);
    if (score) writer.appendBytes(encodeScoreHeader(score->score));  // right behind the first
    std::vector<CheckedBlock> blocks;
    auto problem = manifest.problems.begin();
    for (const ManifestEntry& e : manifest.entries) {
        // The manifest's own problems in line order among those of the blocks.
        for (; problem != manifest.problems.end() && problem->where.line < e.line; ++problem)
            diagnostics.push_back(*problem);
        if (e.kind == EntryKind::Description || e.kind == EntryKind::Score) continue;
        try {
            if (e.kind == EntryKind::Header) {
                writer.addFileHeader(cp866ToUtf8(e.name));
            } else {
                blocks.push_back(makeBlock(writer, e, manifestPath, folder, effort));
            }
        } catch (const BlockError& err) {
            // A failed block is left out and the loop goes on, so one run can report the problems
            // of several blocks.
            diagnostics.push_back(err.diagnostic);
        }
    }
    diagnostics.insert(diagnostics.end(), problem, manifest.problems.end());
    // The score check looks at the blocks, so it waits until all of them could be made.
    if (score && !hasError(diagnostics)) {
        const Place name{manifestPath, score->line, score->nameColumn};
        if (auto d = checkScore(score->score, name, blocks)) diagnostics.push_back(*d);
    }
    return finish(writer, std::move(blocks), std::move(diagnostics));
}

TaskSetBuild buildFromManifest(const std::string& manifestPath, PackEffort effort) {
    std::string text, reason;
    if (!readBytes(manifestPath, text, reason)) {
        TaskSetBuild build;
        build.diagnostics.push_back({{manifestPath}, true, "cannot read the manifest: " + reason});
        return build;
    }
    // "set/list" gives the folder "set"; a bare file name gives "", which pathInFolder takes as
    // the current folder.
    const std::string folder = std::filesystem::path(manifestPath).parent_path().string();
    return buildTaskSet(parseManifest(text, manifestPath), manifestPath, folder, effort);
}

TaskSetBuild buildScriptList(const std::vector<std::string>& sources,
                             std::string_view descriptionUtf8, PackEffort effort) {
    // A pointer, so that the writer can be constructed inside the try block and still be used
    // after it.
    std::unique_ptr<ContainerWriter> writer;
    try {
        writer = std::make_unique<ContainerWriter>(descriptionUtf8);
    } catch (const ContainerError& e) {
        TaskSetBuild build;
        build.diagnostics.push_back({{"--description"}, true, e.what()});
        return build;
    }
    std::vector<Diagnostic> diagnostics;
    std::vector<CheckedBlock> blocks;
    for (const std::string& path : sources) {
        CheckedBlock block;
        block.entry = {path};
        try {
            block.unpacked = compiled(path, block.entry, block);
            // The block takes its name from the file: "dir/lesson.bas" becomes "lesson". This must
            // come before the move below, which empties the block.
            addToWriter(*writer, block, std::filesystem::path(path).stem().string(), block.entry,
                        effort);
            blocks.push_back(std::move(block));
        } catch (const BlockError& err) {
            diagnostics.push_back(err.diagnostic);
        }
    }
    return finish(*writer, std::move(blocks), std::move(diagnostics));
}

}  // namespace zev::authoring
