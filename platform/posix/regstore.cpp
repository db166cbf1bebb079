// The configuration store read from a registry export file (see regstore.h).
//
// The store keeps the file's text and decodes every name and value in
// place, inside the text of its own line: unescaping, UTF-8 to Windows-1250
// and hexadecimal to bytes never lengthen what they decode. Keys and values
// are flat records that refer to the text by offset. While parsing, a key's
// subkeys and values are found by folded name along a chain of those made
// before, as long as the key has at most kChainLimit of them, and through a
// hash index beyond that. Once the file is parsed the index is dropped, each
// key's subkeys are sorted into one array and its values gathered into
// another in the order first given, the text keeps only the names and data,
// and the store is only read. Nothing recurses over the depth of the key
// tree, and a logical line continued with "\" is scanned once.
#include "platform/posix/regstore.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/codepage.h"

#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

const uint32_t kNone = 0xFFFFFFFF;
// The most subkeys or values of one key that are looked up along a chain.
const uint32_t kChainLimit = 8;

struct StoreKey {
    uint32_t name;  // offset in the text
    uint32_t nameLength;
    uint32_t line;
    uint32_t parent;  // kNone for the root and for a deleted key
    // Once parsed: the key's subkeys in RegStore::children and its values in
    // RegStore::valueRecords. While parsing: the last subkey and value made
    // (kNone: none yet), the heads of chains through `sibling` and
    // StoreValue::previous, and how many were made.
    uint32_t firstChild;
    uint32_t childCount;
    uint32_t firstValue;
    uint32_t valueCount;
    uint32_t sibling;  // while parsing: the subkey of the same parent made before this one
};

struct StoreValue {
    uint32_t key;  // kNone for a deleted value
    uint32_t name;
    uint32_t nameLength;
    uint32_t data;
    uint32_t dataLength;
    uint32_t type;
    uint32_t line;
    uint32_t previous;  // while parsing: the value of the same key made before this one
};

// A value of the parsed store: its key's values stand together.
struct ValueRecord {
    uint32_t name;
    uint32_t nameLength;
    uint32_t data;
    uint32_t dataLength;
    uint32_t type;
    uint32_t line;
};

// A byte buffer on the C heap, so that shrinking it (realloc) need not copy
// it. Failing to allocate throws std::bad_alloc.
class TextBuffer {
public:
    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { free(data_); }
    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    void Resize(size_t size)
    {
        void* grown = realloc(data_, size != 0 ? size : 1);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = (char*)grown;
        size_ = size;
    }
    void Release()
    {
        free(data_);
        data_ = nullptr;
        size_ = 0;
    }
    void Swap(TextBuffer& other)
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

// Why a store holds less than its file.
enum class Problem { None, NoFile, SystemError, NotRegular, TooLarge, NoMemory };

}  // namespace

struct RegStore {
    TextBuffer text;                        // the file as text; names and data decoded in place
    std::vector<StoreKey> keys;             // keys[0] is HKEY_LOCAL_MACHINE
    std::vector<StoreValue> values;         // while parsing: in the order first assigned
    std::vector<uint32_t> children;         // per key, its subkeys in the registry's order
    std::vector<uint32_t> valueOrder;       // while parsing: per key, its values in the order first given
    std::vector<ValueRecord> valueRecords;  // once parsed: per key, its values in the order first given
    // For RegStoreValueLine alone (the diagnostics of one thread): per key,
    // the numbers of its value records in the order of their folded names,
    // made on the first look-up in a key of many values.
    mutable std::vector<uint32_t> valuesByName;
    uint32_t skipped = 0;
    uint32_t firstSkipped = 0;
    std::string sourcePath;  // the file it was loaded from, or empty
    Problem problem = Problem::None;
    int error = 0;  // the errno of Problem::SystemError
};

namespace {

char FoldChar(char c) { return c >= 'a' && c <= 'z' ? (char)(c - ('a' - 'A')) : c; }

// The registry's own order of names: ignoring case, by upper-case bytes.
int CompareFolded(const char* a, size_t aLength, const char* b, size_t bLength)
{
    size_t n = std::min(aLength, bLength);
    for (size_t i = 0; i < n; ++i) {
        unsigned ca = (unsigned char)FoldChar(a[i]), cb = (unsigned char)FoldChar(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// A folded name's hash, mixed with the number of the key it belongs to.
uint32_t HashName(uint32_t owner, const char* name, size_t length)
{
    uint64_t h = 0xcbf29ce484222325ull ^ ((uint64_t)owner * 0x9E3779B97F4A7C15ull);
    for (size_t i = 0; i < length; ++i) h = (h ^ (unsigned char)FoldChar(name[i])) * 0x100000001b3ull;
    return (uint32_t)(h ^ h >> 32);
}

// An open-addressing index from hashes to record numbers. The caller's
// predicate tells which record of a hash is the one sought.
class NameIndex {
public:
    template <class Match>
    uint32_t Find(uint32_t hash, Match match) const
    {
        size_t slot = FindSlot(hash, match);
        return slot == kNoSlot ? kNone : slots_[slot].id;
    }

    void Insert(uint32_t hash, uint32_t id)
    {
        if ((filled_ + 1) * 2 > slots_.size()) Rebuild();
        size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].id != kEmpty && slots_[i].id != kRemoved) i = (i + 1) & mask;
        if (slots_[i].id == kEmpty) ++filled_;
        slots_[i] = Slot{id, hash};
        ++live_;
    }

    template <class Match>
    void Erase(uint32_t hash, Match match)
    {
        size_t slot = FindSlot(hash, match);
        if (slot == kNoSlot) return;
        slots_[slot].id = kRemoved;
        --live_;
    }

    void Release() { std::vector<Slot>().swap(slots_), filled_ = live_ = 0; }

private:
    struct Slot {
        uint32_t id;
        uint32_t hash;
    };
    static const uint32_t kEmpty = 0xFFFFFFFF;
    static const uint32_t kRemoved = 0xFFFFFFFE;
    static const size_t kNoSlot = (size_t)-1;

    template <class Match>
    size_t FindSlot(uint32_t hash, Match match) const
    {
        if (slots_.empty()) return kNoSlot;
        size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.id == kEmpty) return kNoSlot;
            if (s.id != kRemoved && s.hash == hash && match(s.id)) return i;
        }
    }

    // Grows the table to four times the live entries, dropping removed marks.
    void Rebuild()
    {
        size_t size = 16;
        while (size < (live_ + 1) * 4) size *= 2;
        std::vector<Slot> old(size, Slot{kEmpty, 0});
        old.swap(slots_);
        filled_ = live_ = 0;
        for (const Slot& s : old)
            if (s.id != kEmpty && s.id != kRemoved) Insert(s.hash, s.id);
    }

    std::vector<Slot> slots_;
    size_t filled_ = 0;  // entries and removed marks
    size_t live_ = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where a continued value line stands in the scan that tells whether its
// last backslash lies outside a quoted text: the text before `position` is
// scanned, and `skip` says that the character at `position` is escaped.
struct ContinuationScan {
    size_t position;
    bool quoted = false;
    bool skip = false;
};

// Applies a file's logical lines, in order, to the store's records. Every
// offset is into the store's text, which is modified in place and never
// resized while parsing.
class Parser {
public:
    Parser(RegStore* store, size_t begin, bool utf8)
        : store_(store), t_(store->text.data()), size_(store->text.size()), begin_(begin), utf8_(utf8)
    {
    }
    void Run();
    void Finish();

private:
    bool Continues(size_t begin, size_t end, ContinuationScan* scan, size_t* backslash) const;
    void Line(size_t begin, size_t end, uint32_t number);
    void KeyLine(size_t begin, size_t end, uint32_t number);
    bool ValueLine(size_t begin, size_t end, uint32_t number);
    uint32_t Child(uint32_t key, size_t name, size_t length, bool create, uint32_t number);
    size_t SkipBlanks(size_t i, size_t end) const;
    bool RestIsEmpty(size_t i, size_t end) const;
    bool ReadQuoted(size_t quote, size_t end, size_t* length, size_t* next);
    bool ReadHexBytes(size_t i, size_t end, size_t out, size_t* length);
    size_t ToAnsi(size_t begin, size_t end);
    size_t Utf16ToAnsi(size_t begin, size_t end);
    void Skip(uint32_t number);

    RegStore* store_;
    char* t_;
    size_t size_;
    size_t begin_;
    bool utf8_;                 // names and texts are UTF-8 (else Windows-1250 already)
    uint32_t current_ = kNone;  // the key that values go to; kNone: nowhere
    NameIndex keyIndex_;        // (parent, folded name) to key
    NameIndex valueIndex_;      // (key, folded name) to value
};

void Parser::Skip(uint32_t number)
{
    if (store_->skipped++ == 0) store_->firstSkipped = number;
}

size_t Parser::SkipBlanks(size_t i, size_t end) const
{
    while (i < end && IsBlank(t_[i])) ++i;
    return i;
}

// Only blanks or a comment may follow a value.
bool Parser::RestIsEmpty(size_t i, size_t end) const
{
    i = SkipBlanks(i, end);
    return i == end || t_[i] == ';';
}

// Converts UTF-8 text in place into Windows-1250 (nothing to do for an
// 8-bit file); the end of the converted text.
size_t Parser::ToAnsi(size_t begin, size_t end)
{
    if (!utf8_) return end;
    size_t out = begin;
    for (size_t i = begin; i < end;) {
        if ((unsigned char)t_[i] < 0x80) {
            t_[out++] = t_[i++];
            continue;
        }
        uint32_t cp;
        DecodeUtf8(t_, end, &i, &cp);
        t_[out++] = UnicodeToAnsi(cp);
    }
    return out;
}

// Converts UTF-16LE units (with surrogate pairs) in place into Windows-1250
// bytes; the end of the converted text.
size_t Parser::Utf16ToAnsi(size_t begin, size_t end)
{
    const unsigned char* b = (const unsigned char*)t_;
    size_t out = begin;
    for (size_t i = begin; i + 1 < end; i += 2) {
        uint32_t unit = b[i] | b[i + 1] << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < end) {
            uint32_t low = b[i + 2] | b[i + 3] << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                i += 2;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        t_[out++] = UnicodeToAnsi(unit);
    }
    return out;
}

// A quoted text starting at the quote, with the escapes \\ and \"; any other
// backslash stands for itself. The text is written from the quote's place;
// *next is the index after the closing quote.
bool Parser::ReadQuoted(size_t quote, size_t end, size_t* length, size_t* next)
{
    size_t out = quote;
    for (size_t i = quote + 1; i < end; ++i) {
        char c = t_[i];
        if (c == '"') {
            *length = out - quote;
            *next = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < end && (t_[i + 1] == '\\' || t_[i + 1] == '"')) c = t_[++i];
        t_[out++] = c;
    }
    return false;
}

// A comma-separated list of two-digit hexadecimal bytes from i, written from
// out (which lies before i and stays behind it).
bool Parser::ReadHexBytes(size_t i, size_t end, size_t out, size_t* length)
{
    size_t start = out;
    *length = 0;
    i = SkipBlanks(i, end);
    if (RestIsEmpty(i, end)) return true;
    for (;;) {
        i = SkipBlanks(i, end);
        if (i >= end || HexDigit(t_[i]) < 0) return false;
        int value = HexDigit(t_[i]);
        if (i + 1 < end && HexDigit(t_[i + 1]) >= 0) value = value * 16 + HexDigit(t_[++i]);
        t_[out++] = (char)value;
        *length = out - start;
        i = SkipBlanks(i + 1, end);
        if (i < end && t_[i] == ',') {
            i = SkipBlanks(i + 1, end);
            if (RestIsEmpty(i, end)) return true;  // a trailing comma
            continue;
        }
        return RestIsEmpty(i, end);
    }
}

uint32_t Parser::Child(uint32_t key, size_t name, size_t length, bool create, uint32_t number)
{
    std::vector<StoreKey>& keys = store_->keys;
    auto match = [&](uint32_t id) {
        const StoreKey& k = keys[id];
        return k.parent == key && CompareFolded(t_ + k.name, k.nameLength, t_ + name, length) == 0;
    };
    uint32_t found = kNone, hash = 0;
    if (keys[key].childCount > kChainLimit) {
        hash = HashName(key, t_ + name, length);
        found = keyIndex_.Find(hash, match);
    } else {
        for (uint32_t id = keys[key].firstChild; id != kNone && found == kNone; id = keys[id].sibling)
            if (match(id)) found = id;
    }
    if (found != kNone || !create) return found;
    uint32_t id = (uint32_t)keys.size();
    keys.push_back(StoreKey{(uint32_t)name, (uint32_t)length, number, key, kNone, 0, kNone, 0, keys[key].firstChild});
    StoreKey& parent = keys[key];
    parent.firstChild = id;
    if (++parent.childCount == kChainLimit + 1) {
        for (uint32_t c = id; c != kNone; c = keys[c].sibling)
            if (keys[c].parent == key) keyIndex_.Insert(HashName(key, t_ + keys[c].name, keys[c].nameLength), c);
    } else if (parent.childCount > kChainLimit + 1) {
        keyIndex_.Insert(hash, id);
    }
    return id;
}

void Parser::KeyLine(size_t begin, size_t end, uint32_t number)
{
    current_ = kNone;
    bool remove = begin < end && t_[begin] == '-';
    if (remove) ++begin;
    end = ToAnsi(begin, end);
    // Every part of the path has a name.
    for (size_t i = begin;; ++i) {
        size_t part = i;
        while (i < end && t_[i] != '\\') ++i;
        if (i == part) {
            Skip(number);
            return;
        }
        if (i == end) break;
    }
    size_t first = begin;
    while (first < end && t_[first] != '\\') ++first;
    static const char kRoot[] = "HKEY_LOCAL_MACHINE";
    if (CompareFolded(t_ + begin, first - begin, kRoot, sizeof kRoot - 1) != 0) return;  // not visible
    uint32_t key = 0, parent = kNone;
    for (size_t i = first; i < end && key != kNone;) {
        size_t part = ++i;
        while (i < end && t_[i] != '\\') ++i;
        parent = key;
        key = Child(key, part, i - part, !remove, number);
    }
    if (remove) {
        if (key != kNone && parent != kNone) {
            StoreKey& k = store_->keys[key];
            if (store_->keys[parent].childCount > kChainLimit)
                keyIndex_.Erase(HashName(parent, t_ + k.name, k.nameLength), [key](uint32_t id) { return id == key; });
            k.parent = kNone;
        }
        return;
    }
    current_ = key;
}

bool Parser::ValueLine(size_t begin, size_t end, uint32_t number)
{
    size_t name = begin, nameLength = 0, i;
    if (t_[begin] == '@') {
        i = begin + 1;
    } else if (!ReadQuoted(begin, end, &nameLength, &i)) {
        return false;
    }
    i = SkipBlanks(i, end);
    if (i >= end || t_[i] != '=') return false;
    i = SkipBlanks(i + 1, end);
    if (i >= end) return false;

    bool remove = false;
    uint32_t type = 0;
    size_t data = i, dataLength = 0;
    if (t_[i] == '-') {
        if (!RestIsEmpty(i + 1, end)) return false;
        remove = true;
    } else if (t_[i] == '"') {
        size_t next;
        if (!ReadQuoted(i, end, &dataLength, &next) || !RestIsEmpty(next, end)) return false;
        type = 1;
        dataLength = ToAnsi(data, data + dataLength) - data;
        t_[data + dataLength++] = '\0';  // lies before the closing quote
    } else if (end - i >= 6 && memcmp(t_ + i, "dword:", 6) == 0) {
        size_t j = i + 6, digits = 0;
        uint32_t value = 0;
        for (; j < end && HexDigit(t_[j]) >= 0 && digits < 8; ++j, ++digits)
            value = value << 4 | (uint32_t)HexDigit(t_[j]);
        if (digits == 0 || !RestIsEmpty(j, end)) return false;
        type = 4;
        memcpy(t_ + data, &value, 4);  // both targets are little-endian
        dataLength = 4;
    } else if (end - i >= 4 && memcmp(t_ + i, "hex:", 4) == 0) {
        type = 3;
        if (!ReadHexBytes(i + 4, end, data, &dataLength)) return false;
    } else if (end - i >= 4 && memcmp(t_ + i, "hex(", 4) == 0) {
        size_t j = i + 4, digits = 0;
        uint32_t value = 0;
        for (; j < end && HexDigit(t_[j]) >= 0 && digits < 8; ++j, ++digits)
            value = value << 4 | (uint32_t)HexDigit(t_[j]);
        if (digits == 0 || end - j < 2 || memcmp(t_ + j, "):", 2) != 0) return false;
        type = value;
        if (!ReadHexBytes(j + 2, end, data, &dataLength)) return false;
        // In a Unicode file the string types hold UTF-16LE text, which an
        // ANSI reader receives converted.
        if (utf8_ && (type == 1 || type == 2 || type == 7)) dataLength = Utf16ToAnsi(data, data + dataLength) - data;
    } else {
        return false;
    }
    if (current_ == kNone) return true;  // a value of an ignored or deleted key

    nameLength = ToAnsi(name, name + nameLength) - name;
    std::vector<StoreValue>& values = store_->values;
    std::vector<StoreKey>& keys = store_->keys;
    uint32_t key = current_;
    auto match = [&](uint32_t id) {
        const StoreValue& v = values[id];
        return v.key == key && CompareFolded(t_ + v.name, v.nameLength, t_ + name, nameLength) == 0;
    };
    bool indexed = keys[key].valueCount > kChainLimit;
    uint32_t found = kNone, hash = 0;
    if (indexed) {
        hash = HashName(key, t_ + name, nameLength);
        found = valueIndex_.Find(hash, match);
    } else {
        for (uint32_t id = keys[key].firstValue; id != kNone && found == kNone; id = values[id].previous)
            if (match(id)) found = id;
    }
    if (remove) {
        if (found != kNone) {
            if (indexed) valueIndex_.Erase(hash, match);
            values[found].key = kNone;
        }
        return true;
    }
    if (found != kNone) {
        StoreValue& value = values[found];
        value.type = type;
        value.data = (uint32_t)data;
        value.dataLength = (uint32_t)dataLength;
        value.line = number;
        return true;
    }
    uint32_t id = (uint32_t)values.size();
    values.push_back(StoreValue{key, (uint32_t)name, (uint32_t)nameLength, (uint32_t)data, (uint32_t)dataLength, type,
                                number, keys[key].firstValue});
    StoreKey& owner = keys[key];
    owner.firstValue = id;
    if (++owner.valueCount == kChainLimit + 1) {
        for (uint32_t v = id; v != kNone; v = values[v].previous)
            if (values[v].key == key) valueIndex_.Insert(HashName(key, t_ + values[v].name, values[v].nameLength), v);
    } else if (owner.valueCount > kChainLimit + 1) {
        valueIndex_.Insert(hash, id);
    }
    return true;
}

void Parser::Line(size_t begin, size_t end, uint32_t number)
{
    begin = SkipBlanks(begin, end);
    while (end > begin && (IsBlank(t_[end - 1]) || t_[end - 1] == '\r')) --end;
    if (begin == end || t_[begin] == ';') return;
    if (t_[begin] == '[') {
        size_t close = end;
        while (close > begin && t_[close - 1] != ']') --close;
        if (close <= begin + 1) {
            current_ = kNone;
            Skip(number);
            return;
        }
        KeyLine(begin + 1, close - 1, number);
        return;
    }
    if ((t_[begin] == '"' || t_[begin] == '@') && ValueLine(begin, end, number)) return;
    Skip(number);
}

// True when the line [begin, end) ends with a backslash outside a quoted
// text, so that the value continues on the next line; *backslash is then
// its index. The scan goes on from where the last call for the same logical
// line stopped: the text before the final backslash stays as it is when
// the next line is appended.
bool Parser::Continues(size_t begin, size_t end, ContinuationScan* scan, size_t* backslash) const
{
    while (end > begin && (IsBlank(t_[end - 1]) || t_[end - 1] == '\r')) --end;
    if (end == begin || t_[end - 1] != '\\') return false;
    for (size_t i = scan->position; i + 1 < end; ++i) {
        if (scan->skip) {
            scan->skip = false;
        } else if (t_[i] == '"') {
            scan->quoted = !scan->quoted;
        } else if (scan->quoted && t_[i] == '\\') {
            scan->skip = true;
        }
    }
    scan->position = std::max(scan->position, end - 1);
    *backslash = end - 1;
    return !scan->quoted;
}

void Parser::Run()
{
    store_->keys.push_back(StoreKey{0, 0, 0, kNone, kNone, 0, kNone, 0, kNone});
    size_t pos = begin_;
    uint32_t number = 0;
    bool header = true;
    auto lineEnd = [&](size_t from) {
        const void* newline = memchr(t_ + from, '\n', size_ - from);
        return newline ? (size_t)((const char*)newline - t_) : size_;
    };
    while (pos < size_) {
        size_t begin = pos, end = lineEnd(pos);
        pos = end + 1;
        uint32_t first = ++number;
        if (header) {
            size_t i = begin;
            while (i < end && (IsBlank(t_[i]) || t_[i] == '\r')) ++i;
            if (i < end) header = false;  // the header line itself, already recognised
            continue;
        }
        size_t lead = SkipBlanks(begin, end);
        if (lead < end && (t_[lead] == '"' || t_[lead] == '@')) {
            // The next lines are moved up over the backslash that joins them.
            ContinuationScan scan{begin};
            size_t backslash;
            while (pos < size_ && Continues(begin, end, &scan, &backslash)) {
                size_t next = lineEnd(pos);
                memmove(t_ + backslash, t_ + pos, next - pos);
                end = backslash + (next - pos);
                pos = next + 1;
                ++number;
            }
        }
        Line(begin, end, first);
    }
}

// Drops the indexes, sorts each key's subkeys into the registry's order and
// gathers each key's values in the order first given, leaving out deleted
// keys and values.
void Parser::Finish()
{
    keyIndex_.Release();
    valueIndex_.Release();
    std::vector<StoreKey>& keys = store_->keys;
    for (StoreKey& k : keys) k.firstChild = k.childCount = k.firstValue = k.valueCount = 0;
    std::vector<uint32_t>& children = store_->children;
    size_t count = 0;
    for (size_t id = 1; id < keys.size(); ++id) count += keys[id].parent != kNone;
    children.reserve(count);
    for (size_t id = 1; id < keys.size(); ++id)
        if (keys[id].parent != kNone) children.push_back((uint32_t)id);
    const char* t = t_;
    std::sort(children.begin(), children.end(), [&keys, t](uint32_t a, uint32_t b) {
        const StoreKey &ka = keys[a], &kb = keys[b];
        if (ka.parent != kb.parent) return ka.parent < kb.parent;
        return CompareFolded(t + ka.name, ka.nameLength, t + kb.name, kb.nameLength) < 0;
    });
    for (size_t i = 0; i < children.size();) {
        uint32_t parent = keys[children[i]].parent;
        size_t j = i;
        while (j < children.size() && keys[children[j]].parent == parent) ++j;
        keys[parent].firstChild = (uint32_t)i;
        keys[parent].childCount = (uint32_t)(j - i);
        i = j;
    }

    std::vector<StoreValue>& values = store_->values;
    size_t live = 0;
    for (const StoreValue& v : values)
        if (v.key != kNone) ++keys[v.key].valueCount, ++live;
    uint32_t start = 0;
    for (StoreKey& k : keys) {
        k.firstValue = start;
        start += k.valueCount;
        k.valueCount = 0;
    }
    store_->valueOrder.resize(live);
    for (size_t id = 0; id < values.size(); ++id) {
        StoreKey* k = values[id].key != kNone ? &keys[values[id].key] : nullptr;
        if (k != nullptr) store_->valueOrder[k->firstValue + k->valueCount++] = (uint32_t)id;
    }
}

// The header is the first line that is not blank: which one it is decides
// how the text is read. Returns false for a file without a header.
bool ReadHeader(const char* t, size_t begin, size_t size, bool* utf8)
{
    size_t i = begin;
    while (i < size && (IsBlank(t[i]) || t[i] == '\r' || t[i] == '\n')) ++i;
    if (i == size) return false;
    const void* newline = memchr(t + i, '\n', size - i);
    size_t end = newline ? (size_t)((const char*)newline - t) : size;
    while (end > i && (t[end - 1] == '\r' || IsBlank(t[end - 1]))) --end;
    std::string_view header(t + i, end - i);
    if (header == "Windows Registry Editor Version 5.00") {
        *utf8 = true;
        return true;
    }
    if (header == "REGEDIT4") {
        *utf8 = false;  // 8-bit text: each byte is a Windows-1250 character
        return true;
    }
    return false;
}

// The number of records to allocate at first: the lines that begin with a
// quote or "@" (a bound of the values), and a little more than the lines
// that begin with "[" (most key lines make one key; a line that makes more,
// such as the first below a new parent, lets the keys grow as they come).
void CountRecords(const char* t, size_t begin, size_t size, size_t* values, size_t* keys)
{
    *values = 0;
    size_t keyLines = 0;
    for (size_t pos = begin; pos < size;) {
        const void* newline = memchr(t + pos, '\n', size - pos);
        size_t end = newline ? (size_t)((const char*)newline - t) : size;
        size_t i = pos;
        while (i < end && IsBlank(t[i])) ++i;
        if (i < end && (t[i] == '"' || t[i] == '@')) ++*values;
        if (i < end && t[i] == '[') ++keyLines;
        pos = end + 1;
    }
    *keys = keyLines + keyLines / 4 + 16;
}

// Decodes a UTF-16LE text (after its mark) into UTF-8; unpaired surrogates
// become U+FFFD.
void DecodeUtf16(TextBuffer* text)
{
    const unsigned char* b = (const unsigned char*)text->data();
    size_t size = text->size();
    TextBuffer utf8;
    utf8.Resize(size / 2 * 3 + 4);  // a unit gives at most 3 bytes, a pair of units 4
    unsigned char* out = (unsigned char*)utf8.data();
    size_t n = 0;
    for (size_t i = 2; i + 1 < size; i += 2) {
        uint32_t unit = b[i] | b[i + 1] << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < size) {
            uint32_t low = b[i + 2] | b[i + 3] << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                i += 2;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        if (unit < 0x80) {
            out[n++] = (unsigned char)unit;
        } else if (unit < 0x800) {
            out[n++] = (unsigned char)(0xC0 | unit >> 6);
            out[n++] = (unsigned char)(0x80 | (unit & 0x3F));
        } else if (unit < 0x10000) {
            out[n++] = (unsigned char)(0xE0 | unit >> 12);
            out[n++] = (unsigned char)(0x80 | (unit >> 6 & 0x3F));
            out[n++] = (unsigned char)(0x80 | (unit & 0x3F));
        } else {
            out[n++] = (unsigned char)(0xF0 | unit >> 18);
            out[n++] = (unsigned char)(0x80 | (unit >> 12 & 0x3F));
            out[n++] = (unsigned char)(0x80 | (unit >> 6 & 0x3F));
            out[n++] = (unsigned char)(0x80 | (unit & 0x3F));
        }
    }
    text->Release();
    utf8.Resize(n);
    text->Swap(utf8);
}

// Moves the names and data that the records refer to to the front of the
// text, in the order in which they stand, and gives the rest back. The
// spans are disjoint; key names and value names stand in the order of
// their records, value data is put in order of place first.
void CompactText(RegStore* store)
{
    std::vector<StoreKey>& keys = store->keys;
    std::vector<StoreValue>& values = store->values;
    std::vector<uint32_t> byData(values.size());
    for (size_t i = 0; i < byData.size(); ++i) byData[i] = (uint32_t)i;
    auto dataOrder = [&values](uint32_t a, uint32_t b) { return values[a].data < values[b].data; };
    if (!std::is_sorted(byData.begin(), byData.end(), dataOrder)) std::sort(byData.begin(), byData.end(), dataOrder);
    char* t = store->text.data();
    size_t out = 0, k = 0, n = 0, d = 0;
    auto move = [&](uint32_t* offset, uint32_t length) {
        memmove(t + out, t + *offset, length);
        *offset = (uint32_t)out;
        out += length;
    };
    for (;;) {
        uint32_t nextKey = k < keys.size() ? keys[k].name : kNone;
        uint32_t nextName = n < values.size() ? values[n].name : kNone;
        uint32_t nextData = d < byData.size() ? values[byData[d]].data : kNone;
        if (nextKey == kNone && nextName == kNone && nextData == kNone) break;
        if (nextKey <= nextName && nextKey <= nextData) {
            move(&keys[k].name, keys[k].nameLength);
            ++k;
        } else if (nextName <= nextData) {
            move(&values[n].name, values[n].nameLength);
            ++n;
        } else {
            StoreValue& v = values[byData[d++]];
            move(&v.data, v.dataLength);
        }
    }
    std::vector<uint32_t>().swap(byData);
    store->text.Resize(out);
}

// Copies the live values into their final records, each key's together in
// the order first given, and drops the parsing records.
void PackValues(RegStore* store)
{
    std::vector<ValueRecord> records;
    records.reserve(store->valueOrder.size());
    for (uint32_t id : store->valueOrder) {
        const StoreValue& v = store->values[id];
        records.push_back(ValueRecord{v.name, v.nameLength, v.data, v.dataLength, v.type, v.line});
    }
    std::vector<StoreValue>().swap(store->values);
    std::vector<uint32_t>().swap(store->valueOrder);
    store->valueRecords.swap(records);
}

// Empties a store, freeing its memory: only the root key is left, without
// subkeys or values (and not even that when there is no memory for it).
void Clear(RegStore* store)
{
    store->text.Release();
    std::vector<StoreKey>().swap(store->keys);
    std::vector<StoreValue>().swap(store->values);
    std::vector<uint32_t>().swap(store->children);
    std::vector<uint32_t>().swap(store->valueOrder);
    std::vector<ValueRecord>().swap(store->valueRecords);
    try {
        store->keys.push_back(StoreKey{0, 0, 0, kNone, 0, 0, 0, 0, kNone});
    } catch (const std::bad_alloc&) {
    }
}

// Parses the store's text (the file's bytes). A UTF-16LE file is first
// decoded into UTF-8. Running out of memory leaves the store empty.
void ParseText(RegStore* store)
{
    try {
        TextBuffer& text = store->text;
        size_t begin = 0;
        if (text.size() >= 2 && (unsigned char)text.data()[0] == 0xFF && (unsigned char)text.data()[1] == 0xFE)
            DecodeUtf16(&text);
        else if (text.size() >= 3 && memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
            begin = 3;
        bool utf8 = false;
        if (!ReadHeader(text.data(), begin, text.size(), &utf8)) {
            Clear(store);
            return;
        }
        size_t values, keys;
        CountRecords(text.data(), begin, text.size(), &values, &keys);
        try {
            store->values.reserve(values);
            store->keys.reserve(keys);
        } catch (const std::bad_alloc&) {
            // Lines that only look like values or keys: the records grow as they come.
        }
        Parser parser(store, begin, utf8);
        parser.Run();
        parser.Finish();
        CompactText(store);
        PackValues(store);
    } catch (const std::bad_alloc&) {
        Clear(store);
        store->problem = Problem::NoMemory;
    }
}

// Opens a file as the store reads it: a regular file of at most
// kRegStoreMaxFileSize bytes, opened without waiting for a writer (a FIFO).
int OpenStoreFile(const char* path, uint64_t* size, Problem* problem, int* error)
{
    int fd = open(path, O_RDONLY | O_BINARY | O_NONBLOCK | O_CLOEXEC);
    *problem = Problem::SystemError;
    *error = errno;
    if (fd < 0) return -1;
#if defined(_WIN32)
    struct _stat64 status;
    int statResult = _fstat64(fd, &status);
#else
    struct stat status;
    int statResult = fstat(fd, &status);
#endif
    *error = errno;
    if (statResult != 0) {
        close(fd);
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        *error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        *problem = Problem::NotRegular;
    } else if ((uint64_t)status.st_size > kRegStoreMaxFileSize) {
        *problem = Problem::TooLarge;
    } else {
        *problem = Problem::None;
        *size = (uint64_t)status.st_size;
        return fd;
    }
    close(fd);
    return -1;
}

// Reads a whole file into the store's text; false, with the store's problem
// set, when the file cannot be read or outgrows the limit while being read.
bool ReadStoreFile(RegStore* store, const char* path)
{
    uint64_t size = 0;
    int fd = OpenStoreFile(path, &size, &store->problem, &store->error);
    if (fd < 0) return false;
    bool ok = true;
    try {
        TextBuffer& text = store->text;
        text.Resize((size_t)size);
        size_t got = 0;
        for (;;) {
            if (got == text.size()) {
                if (text.size() > kRegStoreMaxFileSize) {
                    store->problem = Problem::TooLarge;
                    ok = false;
                    break;
                }
                text.Resize(text.size() + 65536);
            }
            ssize_t n = read(fd, text.data() + got, (unsigned)std::min<size_t>(text.size() - got, 1u << 30));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                store->problem = Problem::SystemError;
                store->error = errno;
                ok = false;
                break;
            }
            if (n == 0) break;
            got += (size_t)n;
        }
        text.Resize(got);
    } catch (const std::bad_alloc&) {
        store->problem = Problem::NoMemory;
        ok = false;
    }
    close(fd);
    if (!ok) Clear(store);
    return ok;
}

uint32_t FindKey(const RegStore* store, const char* path)
{
    if (store == nullptr || store->keys.empty()) return kNone;
    const char* t = store->text.data();
    uint32_t key = 0;
    while (*path != '\0') {
        const char* slash = strchr(path, '\\');
        size_t length = slash ? (size_t)(slash - path) : strlen(path);
        const StoreKey& k = store->keys[key];
        const uint32_t* first = store->children.data() + k.firstChild;
        const uint32_t* last = first + k.childCount;
        const uint32_t* found = std::lower_bound(first, last, path, [&](uint32_t id, const char* p) {
            const StoreKey& c = store->keys[id];
            return CompareFolded(t + c.name, c.nameLength, p, length) < 0;
        });
        if (found == last) return kNone;
        const StoreKey& c = store->keys[*found];
        if (CompareFolded(t + c.name, c.nameLength, path, length) != 0) return kNone;
        key = *found;
        path = slash ? slash + 1 : path + length;
    }
    return key;
}

// The key a handle stands for, or null when it is no key of the store.
const StoreKey* KeyOf(const RegStore* store, PlatformKey handle)
{
    uintptr_t id = (uintptr_t)handle - 1;
    return store != nullptr && id < store->keys.size() ? &store->keys[id] : nullptr;
}

const ValueRecord* FindValue(const RegStore* store, const StoreKey* key, const char* name)
{
    size_t length = strlen(name);
    for (uint32_t i = 0; i < key->valueCount; ++i) {
        const ValueRecord& value = store->valueRecords[key->firstValue + i];
        if (CompareFolded(store->text.data() + value.name, value.nameLength, name, length) == 0) return &value;
    }
    return nullptr;
}

}  // namespace

RegStore* RegStoreParse(const void* bytes, size_t size)
{
    RegStore* store = new (std::nothrow) RegStore;
    if (store == nullptr) return nullptr;
    try {
        store->text.Resize(size);
        if (size != 0) memcpy(store->text.data(), bytes, size);
    } catch (const std::bad_alloc&) {
        store->problem = Problem::NoMemory;
        Clear(store);
        return store;
    }
    ParseText(store);
    return store;
}

RegStore* RegStoreLoadFile(const char* path)
{
    RegStore* store = new (std::nothrow) RegStore;
    if (store == nullptr) return nullptr;
    if (path == nullptr) store->problem = Problem::NoFile;
    try {
        if (path != nullptr) store->sourcePath = path;
    } catch (const std::bad_alloc&) {
        store->problem = Problem::NoMemory;
        Clear(store);
        return store;
    }
    if (path != nullptr && ReadStoreFile(store, path))
        ParseText(store);
    else
        Clear(store);
    return store;
}

void RegStoreFree(RegStore* store) { delete store; }

const char* RegStoreSourcePath(const RegStore* store)
{
    return store != nullptr && !store->sourcePath.empty() ? store->sourcePath.c_str() : nullptr;
}

bool RegStoreCanRead(const char* path, std::string* reason)
{
    RegStore probe;
    uint64_t size;
    int fd = OpenStoreFile(path, &size, &probe.problem, &probe.error);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (reason != nullptr) *reason = RegStoreProblem(&probe);
    return false;
}

const char* RegStoreProblem(const RegStore* store)
{
    if (store == nullptr) return "not enough memory";
    switch (store->problem) {
    case Problem::None: return nullptr;
    case Problem::NoFile: return "no file is named";
    case Problem::SystemError: return strerror(store->error);
    case Problem::NotRegular: return "not a regular file";
    case Problem::TooLarge: return "larger than 256 MiB, the most the store reads";
    case Problem::NoMemory: return "not enough memory to parse it";
    }
    return nullptr;
}

uint32_t RegStoreKeyLine(const RegStore* store, const char* path)
{
    uint32_t key = FindKey(store, path);
    return key != kNone ? store->keys[key].line : 0;
}

// A key of this many values or more is searched through valuesByName, so
// that a diagnostic for each of many values of one key (thousands of models
// of a family that do not parse) costs n log n rather than n squared.
const uint32_t kSortedValueSearch = 32;

uint32_t RegStoreValueLine(const RegStore* store, const char* path, const char* valueName)
{
    uint32_t key = FindKey(store, path);
    if (key == kNone) return 0;
    const StoreKey& k = store->keys[key];
    const char* text = store->text.data();
    if (k.valueCount >= kSortedValueSearch && store->valuesByName.size() != store->valueRecords.size()) {
        try {
            std::vector<uint32_t>& order = store->valuesByName;
            order.resize(store->valueRecords.size());
            for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
            for (const StoreKey& each : store->keys) {
                if (each.valueCount < kSortedValueSearch) continue;
                std::sort(order.begin() + each.firstValue, order.begin() + each.firstValue + each.valueCount,
                          [&](uint32_t a, uint32_t b) {
                              const ValueRecord &x = store->valueRecords[a], &y = store->valueRecords[b];
                              return CompareFolded(text + x.name, x.nameLength, text + y.name, y.nameLength) < 0;
                          });
            }
        } catch (const std::bad_alloc&) {
            store->valuesByName.clear();  // searched in turn, as a key of few values
        }
    }
    if (k.valueCount < kSortedValueSearch || store->valuesByName.size() != store->valueRecords.size()) {
        const ValueRecord* value = FindValue(store, &k, valueName);
        return value ? value->line : 0;
    }
    // A key's value names are unique once parsed: the first not below the name is it, or none is.
    const size_t length = strlen(valueName);
    auto begin = store->valuesByName.begin() + k.firstValue, end = begin + k.valueCount;
    auto found = std::lower_bound(begin, end, valueName, [&](uint32_t a, const char* name) {
        const ValueRecord& x = store->valueRecords[a];
        return CompareFolded(text + x.name, x.nameLength, name, length) < 0;
    });
    if (found == end) return 0;
    const ValueRecord& value = store->valueRecords[*found];
    return CompareFolded(text + value.name, value.nameLength, valueName, length) == 0 ? value.line : 0;
}

uint32_t RegStoreSkippedLines(const RegStore* store, uint32_t* firstLine)
{
    if (firstLine) *firstLine = store ? store->firstSkipped : 0;
    return store ? store->skipped : 0;
}

int32_t RegStoreOpenKey(const RegStore* store, const char* path, PlatformKey* key)
{
    uint32_t found = FindKey(store, path);
    if (found == kNone) return kStoreNotFound;
    *key = (PlatformKey)((uintptr_t)found + 1);
    return kStoreOk;
}

int32_t RegStoreQueryInfoKey(const RegStore* store, PlatformKey key, uint32_t* subKeys, uint32_t* values)
{
    const StoreKey* k = KeyOf(store, key);
    if (subKeys) *subKeys = k ? k->childCount : 0;
    if (values) *values = k ? k->valueCount : 0;
    return k ? kStoreOk : kStoreNotFound;
}

int32_t RegStoreEnumKey(const RegStore* store, PlatformKey key, uint32_t index, char* name, uint32_t* nameLength)
{
    const StoreKey* k = KeyOf(store, key);
    if (k == nullptr || index >= k->childCount) return kStoreNoMoreItems;
    const StoreKey& child = store->keys[store->children[k->firstChild + index]];
    if (child.nameLength + 1 > *nameLength) return kStoreMoreData;
    memcpy(name, store->text.data() + child.name, child.nameLength);
    name[child.nameLength] = '\0';
    *nameLength = child.nameLength;
    return kStoreOk;
}

int32_t RegStoreEnumValue(const RegStore* store, PlatformKey key, uint32_t index, char* name, uint32_t* nameLength,
                          uint8_t* data, uint32_t* dataLength)
{
    const StoreKey* k = KeyOf(store, key);
    if (k == nullptr || index >= k->valueCount) return kStoreNoMoreItems;
    const ValueRecord& value = store->valueRecords[k->firstValue + index];
    if (value.nameLength + 1 > *nameLength) return kStoreMoreData;
    if (dataLength != nullptr && data != nullptr && value.dataLength > *dataLength) {
        *dataLength = value.dataLength;
        return kStoreMoreData;
    }
    memcpy(name, store->text.data() + value.name, value.nameLength);
    name[value.nameLength] = '\0';
    *nameLength = value.nameLength;
    if (data != nullptr) memcpy(data, store->text.data() + value.data, value.dataLength);
    if (dataLength != nullptr) *dataLength = value.dataLength;
    return kStoreOk;
}

int32_t RegStoreQueryValue(const RegStore* store, PlatformKey key, const char* name, uint8_t* data,
                           uint32_t* dataLength)
{
    const StoreKey* k = KeyOf(store, key);
    const ValueRecord* value = k ? FindValue(store, k, name) : nullptr;
    if (value == nullptr) return kStoreNotFound;
    if (data != nullptr && value->dataLength > *dataLength) {
        *dataLength = value->dataLength;
        return kStoreMoreData;
    }
    if (data != nullptr) memcpy(data, store->text.data() + value->data, value->dataLength);
    *dataLength = value->dataLength;
    return kStoreOk;
}
