// Values (a number or a text) and the variable table that holds them.
#pragma once

#include <array>
#include <cstdint>

namespace zev {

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

}  // namespace zev
