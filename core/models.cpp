// The model parameter store: reads each family's models from the
// configuration store into the family's table, once, at attach.
//
// Layout of the store, below HKEY_LOCAL_MACHINE:
//   SOFTWARE\Trelvik\Vostrel\Transformation\<family word>
//     <model name> (at most 31 characters) = text of at most 192 bytes
// The text lists the model's parameters in the family's value format
// (models/families.def, scanned by core/modeltext.cpp); the value's type is not examined. Each value that
// scans completely and that its family's set-up accepts becomes one record;
// the rest are skipped silently (a diagnostic tool hears of them, and of the
// set-up's reason, through ReportDrop).
//
// Record order: the values are read from the highest index down, so the
// value with the highest index becomes record 0, and a skipped value leaves
// no gap. The relation loader finds a model as the first record, from index
// 0, whose name the step text begins with: with the store order M12, M1 the
// records are M1, M12 and the text "M12" finds M1. Deliberate; do not "fix".
#include <stdint.h>
#include <string.h>

#include <stdio.h>

#include "core/blocks.h"
#include "core/loader.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"
#include "platform/platform.h"

const char kModelRootPath[] = "SOFTWARE\\Trelvik\\Vostrel\\Transformation";

// Loads one family from the key named by its word, with its value format and
// set-up (families.def). The name and data buffers are those of the store
// layout: 32 characters with the NUL, 192 bytes.
//   - A value whose name is longer than 31 characters or whose data is longer
//     than 192 bytes (the store reports "more data"), or that cannot be read
//     at all, is skipped: the data buffer would otherwise hold the text of
//     the value read before it, and a second record of that model would be
//     stored under a name it never had.
//   - Data without a NUL ends at its length, not at whatever the buffer held
//     beyond it.
//   - When the array cannot be obtained the family stays empty and the loader
//     returns 0.
//   - At most kMaxModelsPerFamily records are kept (a StepCode's index is 16
//     bits and 0xffff means "not found"); further values are not read.
// A code that names no family gives 0.
int LoadModelFamily(uint32_t family)
{
    if (family == kFamilySpecial || family >= kMaxFamilies || kModelFamilies[family].word == nullptr) return 0;
    const ModelFamilyInfo& info = kModelFamilies[family];
    ModelTable& table = g_module.models[family];
    table.count = 0;
    char keyPath[sizeof kModelRootPath + kModelNameSize];
    snprintf(keyPath, sizeof keyPath, "%s\\%s", kModelRootPath, info.word);
    const char* format = info.format;
    PlatformKey key;
    if (PlatformOpenKey(keyPath, &key) != kStoreOk) return 0;
    uint32_t values = 0;
    if (PlatformQueryInfoKey(key, nullptr, &values) != kStoreOk) {
        PlatformCloseKey(key);
        return 0;
    }
    const size_t recordSize = info.recordSize;
    const size_t capacity = values > 0 ? values : 1;
    if (capacity > SIZE_MAX / recordSize || !AllocBlock(&table.records, capacity * recordSize, kBlockMoveable)) {
        table.records = nullptr;
        PlatformCloseKey(key);
        return 0;
    }
    const size_t items = strlen(format);
    for (uint32_t index = values; index-- > 0;) {
        if (table.count >= kMaxModelsPerFamily) {
            ReportDrop(kDropTableFull, keyPath, nullptr, nullptr);
            break;
        }
        char name[kModelNameSize];
        uint8_t data[kValueDataSize];
        uint32_t nameLength = sizeof name, dataLength = sizeof data;
        name[0] = '\0';
        int32_t status = PlatformEnumValue(key, index, name, &nameLength, data, &dataLength);
        if (status == kStoreNoMoreItems) break;
        if (status != kStoreOk || dataLength > sizeof data) {
            bool named = status == kStoreMoreData && memchr(name, '\0', sizeof name) != nullptr && name[0] != '\0';
            ReportDrop(kDropModelValueUnreadable, keyPath, named ? name : nullptr,
                       status == kStoreMoreData ? "name or data too long" : "not readable");
            continue;
        }
        name[sizeof name - 1] = '\0';

        // The text ends at its first NUL or at the end of the data.
        char text[kValueDataSize + 1];
        memcpy(text, data, dataLength);
        text[dataLength] = '\0';
        ModelItems scanned = {};
        if ((size_t)ScanModelText(text, format, &scanned) != items) {
            ReportDrop(kDropModelValueUnparsed, keyPath, name, text);
            continue;
        }
        char* record = (char*)table.records + (size_t)table.count * recordSize;
        memset(record, 0, recordSize);
        memcpy(record, name, sizeof name);
        if (const char* refusal = info.setUp(record, scanned)) {
            ReportDrop(kDropModelRefused, keyPath, name, refusal);
            continue;
        }
        ++table.count;
    }
    PlatformCloseKey(key);
    return 1;
}
