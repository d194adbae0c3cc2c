// The container writer: an 80-byte FileHeader, then blocks of a 32-byte
// BlockHeader and the block's data; further FileHeaders may be placed between blocks.
// Also a reader that parses a container back into its parts (for tools and tests).
//
// Errors: every method that is given something the format or the player cannot take
// throws ContainerError (a std::runtime_error) with a message naming the block; the
// writer is unchanged by a call that throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"
#include "authoring/script_compiler.h"

namespace zev::authoring {

inline constexpr size_t kFileHeaderBytes = 80;
inline constexpr size_t kBlockHeaderBytes = 32;
inline constexpr size_t kMaxBlockName = 21;
inline constexpr size_t kMaxDescription = 63;
inline constexpr size_t kMaxMapBytes = 4801;           // CharGrid room
inline constexpr size_t kStreamingBlockLimit = 60000;  // total size, ERR 065 above
inline constexpr size_t kStreamingBlockCount = 64;     // ERR 064 above

class ContainerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct BlockOptions {
    // The compress mode character. '1' packs the data as a chunk stream; any other
    // character (except 0 and 'Z', which the format reserves) stores the data unchanged,
    // and the player refuses such script and map blocks (ERR 022). Pictures are the
    // exception: the player reads them as a chunk stream whatever their mode, so they are
    // packed in every mode (addRawBlock stores anything as it is).
    char mode = '1';
    // How to pack in mode '1'. Unset: the writer's defaults for the block type (pictures:
    // chunks small enough for the 9216-byte PictureBuffer and a first chunk holding the
    // header and palette; maps: one chunk; scripts: PackOptions{}).
    std::optional<PackOptions> pack;
    // The chunk-boundary search of the default packings (not of a `pack` given).
    PackEffort effort = PackEffort::Quick;
    // Check the data as the player will read it: scripts (2 to 65534 bytes, text offset
    // inside the block), maps (1 to 4801 bytes) and pictures (a header of a known mode and a
    // size that matches it). Off: only the format's own limits are checked.
    bool checkContent = true;
};

// A block written exactly as given: the header fields and the data bytes are not derived
// from anything. For tests of malformed or unusual containers.
struct RawBlock {
    char mode = '1';
    char type = 'C';                   // any byte
    std::string name;                  // CP866 bytes, at most 21, no NUL
    std::vector<uint8_t> data;         // stored as it is (an already packed stream, or anything)
    uint32_t unpackedSize = 0;         // the header field as it is
    std::optional<int32_t> totalSize;  // the header field; unset: 32 + data size
};

struct WriterLimits {
    // Refuse blocks of a total size above 60000 and more than 64 blocks, so that the
    // player can also load the file in streaming mode.
    bool streamable = false;
};

class ContainerWriter {
  public:
    // The first FileHeader with a description (UTF-8, at most 63 CP866 characters).
    explicit ContainerWriter(std::string_view description = "", WriterLimits limits = {});

    // A block of type 'A' (picture), 'B' (map) or 'C' (script) holding `data` unpacked;
    // the name is UTF-8 and must be at most 21 CP866 characters. Returns the block's file
    // offset.
    size_t addBlock(char type, std::string_view name, std::span<const uint8_t> data,
                    const BlockOptions& options = {});
    // buildPicture(image, picture) as a picture block.
    size_t addPicture(std::string_view name, const RgbImage& image,
                      const PictureOptions& picture = {}, const BlockOptions& options = {});
    // The PNG file read with readPng, as addPicture.
    size_t addPictureFile(std::string_view name, const std::string& pngPath,
                          const PictureOptions& picture = {}, const BlockOptions& options = {});
    // compileScript(source) as a script block.
    size_t addScript(std::string_view name, std::string_view source,
                     const BlockOptions& options = {}, const CompileOptions& compile = {});
    // A block with header fields and data exactly as given (format limits still apply:
    // the mode is not 0 or 'Z', the name fits, the total size is at least 32 when it is
    // derived from the data).
    size_t addRawBlock(const RawBlock& block);
    // Another FileHeader between blocks (the player skips it). Returns its file offset.
    size_t addFileHeader(std::string_view description = "");
    // Arbitrary bytes (for tests of truncated or padded files).
    void appendBytes(std::span<const uint8_t> bytes);

    size_t blockCount() const { return blocks_; }
    const std::vector<uint8_t>& bytes() const { return out_; }
    // Writes the container; throws ContainerError when the file cannot be written.
    void writeFile(const std::string& path) const;

    // An 80-byte FileHeader.
    static std::vector<uint8_t> fileHeader(std::string_view description);

  private:
    void appendBlock(char mode, char type, const std::string& name, uint32_t unpacked,
                     int32_t total, std::span<const uint8_t> data);

    std::vector<uint8_t> out_;
    WriterLimits limits_;
    size_t blocks_ = 0;
};

// ---------------------------------------------------------------- reading back

struct ParsedBlock {
    size_t offset = 0;  // file offset of the BlockHeader
    char mode = 0;
    char type = 0;
    std::string name;  // CP866, up to the NUL
    uint32_t unpackedSize = 0;
    int32_t totalSize = 0;
    std::span<const uint8_t> data;  // the data bytes inside the container
};

struct ParsedContainer {
    std::vector<size_t> fileHeaders;  // offsets of every FileHeader, the first included
    std::vector<ParsedBlock> blocks;
    std::string error;  // empty when the walk ended cleanly
};

// Walks a container the way the player's whole-file mode does (first FileHeader at 0, a 'Z'
// skips 80 bytes, a 0 byte or the end of the file ends the walk). A total size below 32 or
// past the end of the file ends the walk with an error.
ParsedContainer parseContainer(std::span<const uint8_t> file);

// The unpacked data of a parsed block, read as the player reads it: in mode '1' (pictures:
// in every mode) chunk after chunk until the unpacked size is reached (maps: the first
// chunk only); in any other mode the raw data. Throws ContainerError when the stream is
// malformed, ends early or overshoots the unpacked size.
std::vector<uint8_t> unpackBlock(const ParsedBlock& block);

}  // namespace zev::authoring
