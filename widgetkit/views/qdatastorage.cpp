/*
 * Stores every value as a byte string under its key: numbers and bools as the raw bytes of the
 * value, strings as themselves. Reads copy the bytes back into a zero-initialised value of the
 * type asked for. All access goes through storedValues(), which a subclass supplies.
 */
#include "qdatastorage.h"

#include <cstring>

// Asks with storedValues(true), so the subclass must return a map there. A key already present is
// overwritten, whatever type it held.
template <typename T>
void QDataStorage::storeRaw(std::string &&key, T value)
{
    (*storedValues(true))[std::move(key)] = std::string(reinterpret_cast<const char *>(&value), sizeof(T));
}

template <typename T>
T QDataStorage::loadRaw(const std::string &key) const
{
    T value{};
    const Values *values = storedValues();
    if (!values)
        return value;
    const auto it = values->find(key);
    // A value shorter than T is not read. Where int is 4 bytes, an int read back as long long (8
    // bytes) returns 0.
    if (it == values->end() || it->second.size() < sizeof(T))
        return value;
    std::memcpy(&value, it->second.data(), sizeof(T));
    return value;
}

void QDataStorage::setStringValue(std::string key, std::string value)
{
    (*storedValues(true))[std::move(key)] = std::move(value);
}

void QDataStorage::setIntValue(std::string key, int value)
{
    storeRaw(std::move(key), value);
}

void QDataStorage::setInt64Value(std::string key, long long value)
{
    storeRaw(std::move(key), value);
}

void QDataStorage::setBoolValue(std::string key, bool value)
{
    // One byte, 0 or 1, so the stored size does not depend on sizeof(bool).
    storeRaw(std::move(key), static_cast<unsigned char>(value ? 1 : 0));
}

void QDataStorage::setDoubleValue(std::string key, double value)
{
    storeRaw(std::move(key), value);
}

std::string QDataStorage::getStringValue(std::string key)
{
    const Values *values = storedValues();
    if (!values)
        return std::string();
    const auto it = values->find(key);
    // Numbers come back as their raw bytes here, not as text.
    return it == values->end() ? std::string() : it->second;
}

int QDataStorage::getIntValue(std::string key)
{
    return loadRaw<int>(key);
}

long long QDataStorage::getInt64Value(std::string key)
{
    return loadRaw<long long>(key);
}

bool QDataStorage::getBoolValue(std::string key)
{
    return loadRaw<unsigned char>(key) != 0;
}

double QDataStorage::getDoubleValue(std::string key)
{
    return loadRaw<double>(key);
}
