// The player's state: one container, one running script, one tokenizer, one control stack,
// one variable table, the answer settings, the fonts and sprites. Every operation of the
// player is a free function over this record; the machine underneath is reached only
// through `pc`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"

namespace zev {

// ---------------------------------------------------------------- core

inline constexpr int kAllocationSlots = 1000;

struct Allocation {
    void* address;
    uint32_t size;
};

struct AllocationTable {
    std::array<Allocation, kAllocationSlots> entries{};
    int count = 0;
};

inline constexpr uint32_t kFileHeaderSize = 80;
inline constexpr uint32_t kBlockHeaderSize = 32;
inline constexpr uint32_t kDirectoryEntrySize = 40;
inline constexpr int kMaxStreamingBlocks = 64;
inline constexpr uint32_t kBlockDataAreaSize = 60000;
inline constexpr uint32_t kStreamingBufferSize = 62560;

struct ContainerState {
    File file;  // open until a whole-file load completes, or until exit
    bool streamingMode = false;
    uint8_t* area = nullptr;               // whole file + 0, or directory + 0 + BlockDataArea
    uint32_t areaSize = 0;                 // bytes of the block area that hold loaded data
    uint8_t* dataArea = nullptr;           // streaming mode: the BlockDataArea
    const uint8_t* chunkSource = nullptr;  // read position in the current block's data
    const uint8_t* chunkEnd = nullptr;     // end of that block's loaded data
};

inline constexpr int kGridCells = 4800;
inline constexpr uint32_t kGridBytes = 4805;
inline constexpr int kAnswerSlots = 100;
inline constexpr int kAnswerSlotSize = 127;
inline constexpr uint32_t kAnswerTableBytes = kAnswerSlots * kAnswerSlotSize;

// What the error report on stderr points at: the running script's block as it was unpacked,
// before the label scan blanked its labels, and the chain statement that named the next task.
struct ErrorSource {
    std::string blockName;        // CP866
    std::vector<uint8_t> script;  // empty before the first task
    int64_t chainPosition = -1;   // text position of the last chain statement run; -1: none
};

// ---------------------------------------------------------------- script

enum class TokenKind : uint8_t {
    None = 0,
    Delimiter = 1,
    Name = 2,
    Number = 3,
    Keyword = 4,
    String = 6,
    Function = 7,
};

// Keyword codes (tokenCode); 10 and 11 are the end-of-line and end-of-program tokens.
enum KeywordCode : uint8_t {
    kPrint = 1,
    kInput,
    kIf,
    kThen,
    kElse,
    kFor,
    kNext,
    kTo,
    kGoto,
    kEndOfLine = 10,
    kEndOfProgram = 11,
    kGosub = 12,
    kReturn,
    kEnd,
    kAnd,
    kOr,
    kXor,
    kNot,
    kStep,
    kCls,
    kData,
    kRead,
    kReset,
    kTest,
    kNctest,
    kTgroup,
    kNctgroup,
    kColor,
    kFont,
    kMap,
    kAsk,
    kShow,
    kSet,
    kChain,
    kBlink,
    kOn,
    kAt,
    kUsing,
    kEnter,
    kDelimiter,
    kDelay,
};

inline constexpr uint32_t kTokenTextSize = 10000;

// One decoded token, kept by its start position once the program text no longer changes.
// What the tokenizer tells of the current token; a decoded token keeps the same record,
// so that reading it again is one copy.
struct TokenState {
    TokenKind tokenKind = TokenKind::None;
    uint8_t tokenCode = 0;  // keyword code, kEndOfLine, kEndOfProgram or 0
    uint8_t functionIndex = 0;
    bool colonSeen = false;
    int32_t tokenNumber = 0;               // value of a Number token
    const char* currentLiteral = nullptr;  // text of a String token, in the block
    const char* tokenText = "";            // the token's text
};

inline constexpr int32_t kLabelUnresolved = -2;
inline constexpr int32_t kExpressionUnread = -2;

struct CachedToken {
    TokenState token;        // token.tokenText points at shortText, or is null for a long text
    uint32_t start = 0;      // token start, behind the blanks
    uint32_t end = 0;        // read position behind the token
    uint32_t textStart = 0;  // where its text lies in the block (names, numbers)
    uint16_t textLength = 0;
    bool decoded = false;
    bool nameIsString = false;  // Name: with variableRow, whether the row takes only strings
    int16_t variableRow = -1;   // Name: the variable's row once it exists
    int16_t branchSkip = -1;    // the keyword then: its false branch's BranchSkip, once passed
    // Name or Number: the position behind the label it names, -1 for none, or
    // kLabelUnresolved until first asked (labels do not change after the label scan).
    int32_t label = kLabelUnresolved;
    // The expression that starts at this read position, once read: its index among the
    // tokenizer's compiled expressions, -1 when it has no compiled form, or kExpressionUnread.
    int32_t expression = kExpressionUnread;
    char shortText[8] = {};  // the text and its 0 when they fit
};

// A numeric expression kept as steps of a small stack machine once it has been read, with
// what reading it does to the tokenizer (values/expression.cpp).
struct ExpressionStep {
    uint8_t op = 0;
    int32_t operand = 0;  // a number, or a variable's row
};

// A number or a variable's row.
struct StepOperand {
    bool isVariable = false;
    int32_t value = 0;
};

struct CompiledExpression {
    // An expression of one or two operands is run from here without its steps.
    enum class Shape : uint8_t { Steps, Operand, Binary } shape = Shape::Steps;
    uint8_t op = 0;  // Binary: the operator
    StepOperand left, right;
    uint32_t firstStep = 0;
    uint32_t stepCount = 0;
    uint32_t tokens = 0;      // tokens read, each after a look at the keyboard
    int32_t depth = 0;        // the deepest nesting reached
    uint32_t terminator = 0;  // where the token that ends it is read (its cache index)
    uint32_t lastStart = 0;   // the start of the token before that one
};

struct Tokenizer : TokenState {
    uint8_t* block = nullptr;  // the ScriptBlock; block[blockSize] is 0
    uint32_t blockSize = 0;
    uint32_t readPosition = 0;
    uint32_t tokenStart = 0;
    uint32_t previousTokenStart = 0;
    char* textBuffer = nullptr;         // kTokenTextSize bytes, for texts kept nowhere else
    int expressionDepth = 0;            // nesting of the expression being evaluated
    CachedToken* current = nullptr;     // cache entry of the current token, when caching
    std::vector<CachedToken> cache;     // by read position; empty until the label scan is done
    CachedToken* cacheTable = nullptr;  // cache.data() while caching
    std::vector<ExpressionStep> steps;  // of the compiled expressions, which go with the cache
    std::vector<CompiledExpression> expressions;
};

inline constexpr int kLabelSlots = 100;
inline constexpr int kLabelNameSize = 10;

struct Label {
    char name[kLabelNameSize] = {};
    uint32_t position = 0;
};

inline constexpr int kControlFrames = 75;

struct ControlFrame {
    uint8_t type = 0;  // kFor or kGosub
    int16_t variable = 0;
    int32_t limit = 0;
    int32_t step = 0;
    uint32_t position = 0;  // for: body start; gosub: return position
};

// What passing over the false branch of an if (up to its else or line end) did, kept on
// its then token: the tokens read, and the tokenizer's positions at the last of them.
struct BranchSkip {
    uint32_t tokens = 0;
    uint32_t previousTokenStart = 0;
    uint32_t lastEntry = 0;  // the last token's index in the token cache
};

struct RunState {
    uint32_t programStart = 0;
    std::array<Label, kLabelSlots> labels{};
    std::array<ControlFrame, kControlFrames> frames{};
    int frameCount = 0;
    bool elseAllowed = false;  // not reset between lines or runs
    int chainResult = 0;
    uint32_t dataCursor = 0;
    bool dataPositioned = false;
    std::vector<BranchSkip> branchSkips;
};

// ---------------------------------------------------------------- values

enum class ValueKind : uint16_t { None = 0, Number = 1, String = 2 };

struct Value {
    ValueKind kind = ValueKind::None;
    union {
        int32_t number;
        char* text;  // LiteralText inside the running block, or an OwnedText
    };
    Value() : number(0) {}
    static Value ofNumber(int32_t n) {
        Value v;
        v.kind = ValueKind::Number;
        v.number = n;
        return v;
    }
    static Value ofText(char* t) {
        Value v;
        v.kind = ValueKind::String;
        v.text = t;
        return v;
    }
    bool isNumber() const { return kind == ValueKind::Number; }
    bool isString() const { return kind == ValueKind::String; }
};

inline constexpr int kVariableRows = 128;

struct VariableEntry {
    char name[4] = {};
    uint32_t key = 0;  // the name with a-z folded, for comparing four bytes at once
    Value value;
};

struct VariableTable {
    std::array<VariableEntry, kVariableRows> rows{};
    int count = 0;
};

// ---------------------------------------------------------------- interaction

inline constexpr int kKeyStackSize = 128;
inline constexpr int kEnterKeysSize = 127;
inline constexpr int kAnswerBufferSize = 128;
inline constexpr int kMaxFields = 126;

struct InputState {
    std::array<uint16_t, kKeyStackSize> keyStack{};
    int keyDepth = 0;
    bool mouseShown = false;
};

struct Player;
struct RunResults;

// One answer field of a laid-out text: the font it was drawn with. 128 of them live for the
// whole run; each '_' a layout registers binds the object of its number.
class AnswerField {
  public:
    AnswerField() = default;
    virtual ~AnswerField() = default;
    virtual void bindFont(Player& p, uint16_t fontIndex);
    virtual void makeCurrent(Player& p);

    uint16_t fontIndex = 0;
    uint16_t fontOffset = 0;
    uint16_t cellHeight = 1;
    uint16_t cellWidth = 1;
};

inline constexpr int kAnswerFields = 128;

struct AnswerState {
    uint8_t exitKey = 0;
    std::array<uint8_t, kEnterKeysSize> enterKeys{13};  // 13, then up to 125 codes, then 0
    int32_t answerTimeLimit = 1000000;
    int16_t answerColour = 15;
    char answerBuffer[kAnswerBufferSize] = {};
    char* delimiterSet = nullptr;  // OwnedText, " " at the start of every script
    int16_t wrongPos = -1;
    int16_t nearIndex = -1;
    int16_t definitionNumber = 0;  // read by lan
    bool foldCase = false;
    bool inOrder = true;
    uint8_t blinkStepTicks = 1;
    std::array<int16_t, kAnswerFields> fieldCells{-1};
    int fieldCount = 0;
    std::array<AnswerField, kAnswerFields> fields{};
};

// ---------------------------------------------------------------- graphics

inline constexpr int kMaxFonts = 16;

struct FontLibrary {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    int fontCount = 0;
    std::array<uint16_t, kMaxFonts> fontOffsets{};
    bool loaded = false;
};

struct FontState {
    uint16_t currentFont = 0;
    uint16_t cellWidth = 1;
    uint16_t cellHeight = 1;
};

struct ColourState {
    uint16_t textColour = 15;
    uint16_t backgroundColour = 5;
};

inline constexpr uint32_t kStarSpriteBytes = 3200;

struct StarSprites {
    uint8_t* rows = nullptr;  // 640 rows of mask and four plane bytes
    bool loaded = false;
};

// ---------------------------------------------------------------- the player

struct Player {
    explicit Player(Machine& machine) : pc(machine) {}

    Machine& pc;
    std::string containerPath;
    std::string dataDir;  // where font.lib and star.lib are read; empty: the current directory
    bool debugMode = false;

    AllocationTable allocations;
    ContainerState container;
    uint8_t* charGrid = nullptr;
    int16_t cellCount = kGridCells;
    uint8_t* answerTable = nullptr;
    bool taskNamed = false;  // TaskName absent until the first task has been found
    std::string taskName;
    std::string startTask;  // CP866: the script block to begin with; empty: the first
    ErrorSource errorSource;

    Tokenizer tok;
    RunState run;
    VariableTable variables;
    InputState input;
    AnswerState answer;
    FontLibrary fontLibrary;
    FontState font;
    ColourState colour;
    StarSprites stars;
    uint8_t currentMode = 0;                 // entry of the video mode table
    const uint8_t* pictureCursor = nullptr;  // read position in the picture being shown
    uint32_t randomState = 1;
    // Statements the whole run may still execute before it ends as the user's Esc would;
    // unbounded unless a harness that runs untrusted scripts sets it.
    uint64_t statementsLeft = UINT64_MAX;
    RunResults* results = nullptr;  // the host's record of the run; null: none is kept
};

}  // namespace zev
