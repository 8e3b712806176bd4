#pragma once

// The library file's schema and its migrations. Every release's schema is reached from any earlier one
// by running the steps after the file's PRAGMA user_version, in one transaction.

#include <cstdint>

namespace SQLite {
class Database;
}

namespace velmora::library {

// "VlmR": marks the file as ours, so another program's database is told apart from an old one of ours.
inline constexpr std::int32_t kApplicationId = 0x566C6D52;

int currentSchemaVersion();

enum class SchemaState { Empty, Ours, Newer, Foreign };

// What the file holds, read from its header; throws SQLite::Exception (SQLITE_NOTADB) for garbage.
SchemaState inspectSchema(SQLite::Database& db);

// Brings an empty or older file of ours to the current version; throws SQLite::Exception on failure.
void migrateSchema(SQLite::Database& db);

}  // namespace velmora::library
