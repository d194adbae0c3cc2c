/*
 * Builds a container in memory as one growing byte vector, and walks such bytes back into blocks.
 * The constructor puts a FileHeader at offset 0; each later add call checks its input, packs it
 * where needed and appends to the same vector, returning the offset where its part begins.
 * Pictures and scripts are first turned into plain data and then take the same path as data passed
 * to addBlock, ending in appendBlock. Raw blocks skip packing and content checks but share that
 * last step. For reading, parseContainer finds the blocks and unpackBlock then decodes one of
 * them.
 */
#include "authoring/container_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/cp866.h"

namespace zev::authoring {
namespace {

// A row takes width times planes bytes, and the palette sits between the 9-byte header and the
// rows. With mode 0 and width 80, a row is 80 * 4 = 320 bytes and the first one starts at 9 + 768
// = 777.
struct PictureMode {
    uint32_t planes;
    uint32_t paletteBytes;
};
// Entries 0 to 4 of the VideoModeTable: planes and palette bytes.
constexpr PictureMode kPictureModes[5] = {{4, 768}, {4, 768}, {1, 768}, {4, 17}, {1, 0}};
// The mode index is byte 0, the width bytes 5 and 6, the rows bytes 7 and 8; bytes 1 to 4 are not
// looked at here.
constexpr size_t kPictureHeaderBytes = 9;

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Conversion comes before any length check because the format's limits count CP866 bytes: 21
// Cyrillic letters are 42 bytes in UTF-8 but fit a block name.
std::string toCp866(std::string_view utf8, const char* what) {
    std::string out;
    size_t bad = 0;
    if (!utf8ToCp866(utf8, out, bad))
        throw ContainerError(std::string(what) + " " + quoted(utf8) +
                             ": not UTF-8, or a character CP866 lacks, at byte " +
                             std::to_string(bad));
    return out;
}

// The name field is 22 bytes, so 21 characters leave room for the closing NUL. appendBlock copies
// the name without a bound of its own and relies on this check. A NUL inside would make
// parseContainer read back a shorter name.
void checkName(const std::string& cp866, std::string_view shown) {
    if (cp866.size() > kMaxBlockName)
        throw ContainerError("block name " + quoted(shown) + " is " + std::to_string(cp866.size()) +
                             " characters; at most 21 fit");
    if (cp866.find('\0') != std::string::npos)
        throw ContainerError("block name " + quoted(shown) + " holds a NUL character");
}

// The mode is the first byte of a block, the same byte a walk tests to tell a block from a
// FileHeader or the end, so these two values can't be used as modes.
void checkMode(char mode, std::string_view shown) {
    if (mode == 0)
        throw ContainerError("block " + quoted(shown) +
                             ": compress mode 0 would end the player's block walk");
    if (mode == 'Z')
        throw ContainerError("block " + quoted(shown) +
                             ": compress mode 'Z' would be taken for a FileHeader");
}

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The inverse of putU32. The top byte is made unsigned before the shift so that it does not land
// in the sign bit of an int.
uint32_t getU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t getU16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// The packing a picture needs, after checking its header against its size.
PackOptions picturePacking(std::span<const uint8_t> data, std::string_view name, bool check,
                           const std::optional<PackOptions>& given, PackEffort effort) {
    // With checks off, a header that can't be used is no error: this packing is returned as it
    // stands, without picture-specific chunk limits.
    PackOptions o = given.value_or(packingFor(effort));
    if (data.size() < kPictureHeaderBytes) {
        if (check)
            throw ContainerError("picture " + quoted(name) + ": " + std::to_string(data.size()) +
                                 " bytes, shorter than the 9-byte picture header");
        return o;
    }
    const uint32_t mode = data[0];
    if (mode >= 5) {
        if (check)
            throw ContainerError("picture " + quoted(name) + ": mode index " +
                                 std::to_string(mode) + " is not an entry 0 to 4");
        return o;
    }
    const uint32_t width = getU16(&data[5]), rows = getU16(&data[7]);
    const PictureMode m = kPictureModes[mode];
    const uint32_t rowBytes = width * m.planes;
    // The product needs 64 bits: width and rows of 65535 with 4 planes give about 17 * 10^9. An
    // ordinary case is mode 0, width 80, rows 480: 9 + 768 + 480 * 320 = 154377 bytes.
    const uint64_t expected = kPictureHeaderBytes + m.paletteBytes + uint64_t{rows} * rowBytes;
    if (check) {
        if (expected != data.size())
            throw ContainerError(
                "picture " + quoted(name) + ": header (mode " + std::to_string(mode) + ", width " +
                std::to_string(width) + ", rows " + std::to_string(rows) + ") needs " +
                std::to_string(expected) + " bytes, data has " + std::to_string(data.size()));
        // The size test can't catch this, since rows of no bytes add nothing: mode 4 with width 0
        // and 200 rows expects 9 bytes, just like a picture with no rows.
        if (rows > 0 && rowBytes == 0)
            throw ContainerError("picture " + quoted(name) + ": rows of 0 bytes");
    }
    // Without row bytes there is no row length to derive a limit from, so the whole buffer size
    // stands in. The next test demands room for the header, the palette and one full row together.
    const uint32_t limit = rowBytes ? pictureChunkLimit(rowBytes) : kPictureBufferSize;
    if (limit == 0 || limit < kPictureHeaderBytes + m.paletteBytes + rowBytes) {
        if (check)
            throw ContainerError("picture " + quoted(name) + ": a row of " +
                                 std::to_string(rowBytes) +
                                 " bytes does not fit the 9216-byte picture buffer");
        return o;
    }
    // The picture-specific limits are set only on the default packing; a packing from the caller
    // keeps its own values.
    if (!given) {
        // The exact refill rule when there are rows; else chunks as large as the buffer.
        o.maxChunkSize = std::min<uint32_t>(kPictureBufferSize, kMaxChunkOutput);
        if (rowBytes != 0)
            o.rowBuffer = {kPictureBufferSize,
                           static_cast<uint32_t>(kPictureHeaderBytes + m.paletteBytes), rowBytes};
        // The first chunk should reach through the first row, 777 + 320 = 1097 bytes for mode 0
        // and width 80, but can't exceed the data. With no rows the data is just 777 bytes, and
        // that becomes the minimum.
        o.firstChunkMin = static_cast<uint32_t>(std::min<uint64_t>(
            {kPictureHeaderBytes + m.paletteBytes + rowBytes, data.size(), limit}));
    } else if (check && o.maxChunkSize > limit) {
        // A caller's packing is refused rather than shrunk when its chunks may be larger than the
        // row length allows.
        throw ContainerError("picture " + quoted(name) + ": chunks of up to " +
                             std::to_string(o.maxChunkSize) + " bytes; rows of " +
                             std::to_string(rowBytes) + " bytes allow at most " +
                             std::to_string(limit));
    }
    return o;
}

// Gives unpackBlock the reason for its message; it is asked only after the status has proved not
// to be Ok.
const char* chunkProblem(ChunkStatus status) {
    switch (status) {
        case ChunkStatus::Overrun:
            return "a token runs past the chunk's length";
        case ChunkStatus::Truncated:
            return "the data ends inside the chunk";
        case ChunkStatus::BadReference:
            return "a back reference reaches bytes the chunk has not written";
        default:
            return "no problem";
    }
}

}  // namespace

ContainerWriter::ContainerWriter(std::string_view description, WriterLimits limits)
    : limits_(limits) {
    // This header makes the output start with 'Z', which parseContainer requires at offset 0.
    out_ = fileHeader(description);
}

std::vector<uint8_t> ContainerWriter::fileHeader(std::string_view description) {
    const std::string d = toCp866(description, "description");
    if (d.size() > kMaxDescription)
        throw ContainerError("description of " + std::to_string(d.size()) +
                             " characters; at most 63 fit");
    if (d.find('\0') != std::string::npos) throw ContainerError("description holds a NUL");
    // Blanks pad the description up to its field's end. The two texts below fill bytes 0 to 14, a
    // NUL follows at 15, the description has bytes 16 to 78, which is where the limit of 63 comes
    // from, and a NUL closes the header at 79.
    std::vector<uint8_t> h(kFileHeaderBytes, ' ');
    std::memcpy(h.data(), "ZEV1:", 5);
    std::memcpy(h.data() + 5, "zevm_0.01 ", 10);
    h[15] = 0;
    std::memcpy(h.data() + 16, d.data(), d.size());
    h[79] = 0;
    return h;
}

// The common end of addBlock and addRawBlock. The limits are tested before out_ or blocks_
// changes, so a refused block leaves no trace. The caller must have passed the name through
// checkName.
void ContainerWriter::appendBlock(char mode, char type, const std::string& name, uint32_t unpacked,
                                  int32_t total, std::span<const uint8_t> data) {
    if (limits_.streamable) {
        // With 63 blocks written a 64th is accepted; with 64 the next is refused. FileHeaders are
        // not counted.
        if (blocks_ + 1 > kStreamingBlockCount)
            throw ContainerError("block " + quoted(name) +
                                 ": a 65th block cannot be loaded in streaming mode");
        // The total includes the 32-byte header, so a block can carry at most 59968 stored bytes
        // here.
        if (total > static_cast<int32_t>(kStreamingBlockLimit))
            throw ContainerError("block " + quoted(name) + ": total size " + std::to_string(total) +
                                 " above 60000 cannot be loaded in streaming mode");
    }
    // Zeroing the header leaves the rest of the name field as NULs, which ends the name.
    uint8_t h[kBlockHeaderBytes] = {};
    h[0] = static_cast<uint8_t>(mode);
    h[1] = static_cast<uint8_t>(type);
    std::memcpy(h + 2, name.data(), name.size());
    putU32(h + 24, unpacked);
    // The cast keeps the bit pattern, so a negative total given in a RawBlock is stored as it is
    // and reads back negative.
    putU32(h + 28, static_cast<uint32_t>(total));
    // Room for both parts is taken first: if memory runs out it happens here, before a header
    // without its data could be left in out_.
    out_.reserve(out_.size() + kBlockHeaderBytes + data.size());
    out_.insert(out_.end(), h, h + kBlockHeaderBytes);
    out_.insert(out_.end(), data.begin(), data.end());
    ++blocks_;
}

// Runs the name, mode and type checks, then the content checks, then packs, and appends last. The
// header's unpacked size comes from the data as passed in, the total size from what is stored
// after packing.
size_t ContainerWriter::addBlock(char type, std::string_view nameUtf8,
                                 std::span<const uint8_t> data, const BlockOptions& options) {
    const std::string name = toCp866(nameUtf8, "block name");
    checkName(name, nameUtf8);
    checkMode(options.mode, nameUtf8);
    if (type != 'A' && type != 'B' && type != 'C')
        throw ContainerError("block " + quoted(nameUtf8) + ": type " + std::string(1, type) +
                             " is not 'A' (picture), 'B' (map) or 'C' (script)");
    // The unpacked size is a 32-bit header field, and this holds even when content checks are off.
    if (data.size() > std::numeric_limits<uint32_t>::max())
        throw ContainerError("block " + quoted(nameUtf8) + ": more than 4 GiB");
    const bool check = options.checkContent;
    if (type == 'C' && check) {
        if (data.size() < 2 || data.size() > kMaxScriptBlockSize)
            throw ContainerError("script " + quoted(nameUtf8) + ": " + std::to_string(data.size()) +
                                 " bytes; a script block has 2 to 65534");
        // The script's first two bytes hold the offset, so it can't be below 2. An offset equal to
        // the size is accepted and means that no text follows.
        const uint32_t textOffset = getU16(data.data());
        if (textOffset < 2 || textOffset > data.size())
            throw ContainerError("script " + quoted(nameUtf8) + ": text offset " +
                                 std::to_string(textOffset) + " outside the block");
    }
    if (type == 'B' && check && (data.empty() || data.size() > kMaxMapBytes))
        throw ContainerError("map " + quoted(nameUtf8) + ": " + std::to_string(data.size()) +
                             " bytes; a map has 1 to 4801 (4800 cells and a final byte)");

    std::vector<uint8_t> stored;
    std::span<const uint8_t> payload = data;
    // A picture with another mode keeps that mode character in its header although its data is
    // packed; unpackBlock uses the same condition to decide whether to decode.
    if (options.mode == '1' || type == 'A') {
        // Pictures are always read as a chunk stream, so they are always packed.
        if (type == 'A') {
            stored = packStream(
                data, picturePacking(data, nameUtf8, check, options.pack, options.effort));
        } else if (type == 'B') {
            const PackOptions o = options.pack.value_or(packingFor(options.effort));
            // Both limits count: a packing may ask for smaller chunks than the format's maximum,
            // and either could force a second chunk.
            if (data.size() > o.maxChunkSize || data.size() > kMaxChunkOutput)
                throw ContainerError("map " + quoted(nameUtf8) +
                                     ": the player reads only the first chunk, and " +
                                     std::to_string(data.size()) + " bytes do not fit one");
            // The chunk is made directly instead of through packStream, so the data stays in one
            // piece and the end marker, two zero bytes, has to be added here when the packing
            // wants it.
            stored = o.storedOnly ? storedChunk(data) : encodeChunk(data, o);
            if (o.endMarker) stored.insert(stored.end(), {0, 0});
        } else {
            stored = packStream(data, options.pack.value_or(packingFor(options.effort)));
        }
        payload = stored;
    }
    // The signed 32-bit total also covers the header, so the largest payload is 2147483647 - 32 =
    // 2147483615 bytes. Subtracting on the constant's side avoids an overflow in the sum.
    if (payload.size() >
        static_cast<size_t>(std::numeric_limits<int32_t>::max()) - kBlockHeaderBytes)
        throw ContainerError("block " + quoted(nameUtf8) + ": total size beyond 2^31 - 1");
    // Taken before the append, because this is where the new BlockHeader will start.
    const size_t at = out_.size();
    appendBlock(options.mode, type, name, static_cast<uint32_t>(data.size()),
                static_cast<int32_t>(kBlockHeaderBytes + payload.size()), payload);
    return at;
}

size_t ContainerWriter::addPicture(std::string_view name, const RgbImage& image,
                                   const PictureOptions& picture, const BlockOptions& options) {
    std::vector<uint8_t> data;
    // The picture builder knows nothing of block names, so its error is rethrown with the name
    // added.
    try {
        data = buildPicture(image, picture);
    } catch (const PictureError& e) {
        throw ContainerError("picture " + quoted(name) + ": " + e.what());
    }
    return addBlock('A', name, data, options);
}

size_t ContainerWriter::addPictureFile(std::string_view name, const std::string& pngPath,
                                       const PictureOptions& picture, const BlockOptions& options) {
    RgbImage image;
    try {
        // The callback gets the dimensions and may throw PictureError, which is why that type is
        // caught here as well as PngError.
        image = readPng(pngPath, [&](uint32_t width, uint32_t height) {
            checkPictureFits(width, height, picture);  // before the image is decoded
        });
    } catch (const PngError& e) {
        throw ContainerError("picture " + quoted(name) + ": " + e.what());
    } catch (const PictureError& e) {
        throw ContainerError("picture " + quoted(name) + ": " + e.what());
    }
    return addPicture(name, image, picture, options);
}

size_t ContainerWriter::addScript(std::string_view name, std::string_view source,
                                  const BlockOptions& options, const CompileOptions& compile) {
    // Compilation finishes before the writer is touched, and whatever compileScript throws passes
    // through unchanged.
    const ScriptBlock block = compileScript(source, compile);
    return addBlock('C', name, block.bytes, options);
}

// The name is already CP866, so it is checked without conversion. The streaming limits in
// appendBlock still apply.
size_t ContainerWriter::addRawBlock(const RawBlock& block) {
    checkName(block.name, block.name);
    checkMode(block.mode, block.name);
    int32_t total;
    if (block.totalSize) {
        // A given total need not match the data; a walk trusts this field to find the next block,
        // so a mismatch changes where it continues.
        total = *block.totalSize;
    } else {
        if (block.data.size() >
            static_cast<size_t>(std::numeric_limits<int32_t>::max()) - kBlockHeaderBytes)
            throw ContainerError("block " + quoted(block.name) + ": total size beyond 2^31 - 1");
        total = static_cast<int32_t>(kBlockHeaderBytes + block.data.size());
    }
    const size_t at = out_.size();
    appendBlock(block.mode, block.type, block.name, block.unpackedSize, total, block.data);
    return at;
}

// Adds 80 bytes without raising the block count.
size_t ContainerWriter::addFileHeader(std::string_view description) {
    const auto h = fileHeader(description);
    const size_t at = out_.size();
    out_.insert(out_.end(), h.begin(), h.end());
    return at;
}

// The bytes count as no block, but a later walk that reaches them judges them by their first byte
// like any others.
void ContainerWriter::appendBytes(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void ContainerWriter::writeFile(const std::string& path) const {
    // Written beside the target and renamed at the end: a failure leaves nothing behind.
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) throw ContainerError("cannot create " + temp);
    const bool ok = std::fwrite(out_.data(), 1, out_.size(), f) == out_.size();
    // The file is closed first, even after a short write, and closing can itself report a failed
    // flush. The rename runs only when both went well, so an incomplete file does not take the
    // target's name.
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw ContainerError("cannot write " + path);
    }
}

// Each block's data is a view into the given bytes, which must outlive the result. After an error,
// the headers and blocks found before it stay in the result.
ParsedContainer parseContainer(std::span<const uint8_t> file) {
    ParsedContainer r;
    if (file.empty() || file[0] != 'Z') {
        r.error = "no FileHeader at offset 0";
        return r;
    }
    size_t pos = 0;
    while (pos < file.size()) {
        const uint8_t b = file[pos];
        if (b == 0) break;
        if (b == 'Z') {
            // The position is below the size inside this loop, so the subtraction can't wrap
            // around.
            if (file.size() - pos < kFileHeaderBytes) {
                r.error =
                    "FileHeader at " + std::to_string(pos) + " cut off by the end of the file";
                break;
            }
            r.fileHeaders.push_back(pos);
            pos += kFileHeaderBytes;
            continue;
        }
        if (file.size() - pos < kBlockHeaderBytes) {
            r.error = "BlockHeader at " + std::to_string(pos) + " cut off by the end of the file";
            break;
        }
        ParsedBlock blk;
        blk.offset = pos;
        blk.mode = static_cast<char>(file[pos]);
        blk.type = static_cast<char>(file[pos + 1]);
        const char* name = reinterpret_cast<const char*>(&file[pos + 2]);
        // The search stops at the field's 22 bytes, so a name without a NUL does not run on into
        // the size fields.
        blk.name.assign(name, strnlen(name, 22));
        blk.unpackedSize = getU32(&file[pos + 24]);
        blk.totalSize = static_cast<int32_t>(getU32(&file[pos + 28]));
        // The lower bound is tested first, which rules out negative totals before the cast to an
        // unsigned type. It also makes each step at least 32 bytes, so the walk ends. A total of
        // 40 means 8 data bytes.
        if (blk.totalSize < static_cast<int32_t>(kBlockHeaderBytes) ||
            static_cast<size_t>(blk.totalSize) > file.size() - pos) {
            r.error = "block at " + std::to_string(pos) + " has total size " +
                      std::to_string(blk.totalSize) + ", outside the file";
            break;
        }
        blk.data = file.subspan(pos + kBlockHeaderBytes, blk.totalSize - kBlockHeaderBytes);
        pos += static_cast<size_t>(blk.totalSize);
        r.blocks.push_back(blk);
    }
    return r;
}

// Returns a copy of the data for blocks stored unpacked, without comparing its length with the
// header's unpacked size.
std::vector<uint8_t> unpackBlock(const ParsedBlock& block) {
    if (block.mode != '1' && block.type != 'A')
        return std::vector<uint8_t>(block.data.begin(), block.data.end());
    const std::string shown = quoted(cp866ToUtf8(block.name));
    std::vector<uint8_t> out;
    // One buffer of the largest chunk output serves every chunk; only the length decoded is copied
    // out of it.
    std::vector<uint8_t> buffer(kMaxChunkOutput);
    size_t in = 0;
    const auto& d = block.data;
    // Scripts and pictures: chunk after chunk until the unpacked size is reached, as the
    // player does; maps: the first chunk only.
    const bool oneChunk = block.type == 'B';
    // For a map the loop runs once, while nothing has been consumed. Other blocks with an unpacked
    // size of 0 decode nothing and give an empty result.
    while (oneChunk ? in == 0 : out.size() < block.unpackedSize) {
        // Two zero bytes are the end marker, so meeting them here means the stream stops short of
        // the promised size. The length is tested first to keep the reads inside the data.
        if (d.size() - in >= 2 && d[in] == 0 && d[in + 1] == 0 && !oneChunk)
            throw ContainerError("block " + shown + ": the chunk stream ends after " +
                                 std::to_string(out.size()) + " of " +
                                 std::to_string(block.unpackedSize) + " bytes");
        const ChunkResult c =
            decodeChunk(d.data() + in, d.size() - in, buffer.data(), buffer.size());
        if (c.status != ChunkStatus::Ok)
            throw ContainerError("block " + shown + ": bad chunk at data offset " +
                                 std::to_string(in) + " (" + chunkProblem(c.status) + ")");
        out.insert(out.end(), buffer.begin(), buffer.begin() + c.length);
        in += c.consumed;
    }
    if (oneChunk) return out;
    // Chunks are decoded whole, so the last can go too far: with a header size of 100, two chunks
    // of 60 give 120 and are refused.
    if (out.size() != block.unpackedSize)
        throw ContainerError("block " + shown + ": chunks unpack to " + std::to_string(out.size()) +
                             " bytes, the header says " + std::to_string(block.unpackedSize));
    return out;
}

}  // namespace zev::authoring
