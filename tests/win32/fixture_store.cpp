// The Win32 test programs' fixture stores: PlatformUseRegStore puts the
// store operations of a parsed registry export file into g_platform in the
// registry's place, so that the unit tests attach the library over their
// fixture files as the POSIX build does. The library itself reads the
// registry and carries no store parser.
#include "platform/posix/regstore.h"

namespace {

const RegStore* g_fixtureStore;

int32_t FixtureOpenKey(const char* path, PlatformKey* key) { return RegStoreOpenKey(g_fixtureStore, path, key); }

int32_t FixtureQueryInfoKey(PlatformKey key, uint32_t* subKeys, uint32_t* values)
{
    return RegStoreQueryInfoKey(g_fixtureStore, key, subKeys, values);
}

int32_t FixtureEnumKey(PlatformKey key, uint32_t index, char* name, uint32_t* nameLength)
{
    return RegStoreEnumKey(g_fixtureStore, key, index, name, nameLength);
}

int32_t FixtureEnumValue(PlatformKey key, uint32_t index, char* name, uint32_t* nameLength, uint8_t* data,
                         uint32_t* dataLength)
{
    return RegStoreEnumValue(g_fixtureStore, key, index, name, nameLength, data, dataLength);
}

int32_t FixtureQueryValue(PlatformKey key, const char* name, uint8_t* data, uint32_t* dataLength)
{
    return RegStoreQueryValue(g_fixtureStore, key, name, data, dataLength);
}

void FixtureCloseKey(PlatformKey) {}

}  // namespace

void PlatformUseRegStore(RegStore* store)
{
    g_fixtureStore = store;
    g_platform.openKey = FixtureOpenKey;
    g_platform.queryInfoKey = FixtureQueryInfoKey;
    g_platform.enumKey = FixtureEnumKey;
    g_platform.enumValue = FixtureEnumValue;
    g_platform.queryValue = FixtureQueryValue;
    g_platform.closeKey = FixtureCloseKey;
}
