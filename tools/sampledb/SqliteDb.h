#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sampledb {

// One value bound into an INSERT: NULL, integer, real, text or blob (the blob's bytes must outlive the
// insert; the generator binds them from its photo pool).
struct Value {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    long long integer = 0;
    double real = 0;
    std::string text;
    const std::vector<std::uint8_t>* blob = nullptr;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : kind(Kind::Integer), integer(v) {}
    Value(long long v) : kind(Kind::Integer), integer(v) {}
    Value(double v) : kind(Kind::Real), real(v) {}
    Value(std::string v) : kind(Kind::Text), text(std::move(v)) {}
    Value(const char* v) : kind(Kind::Text), text(v) {}
    Value(const std::vector<std::uint8_t>* bytes) : kind(bytes ? Kind::Blob : Kind::Null), blob(bytes) {}
};

class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(std::string_view sql);
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A prepared "INSERT INTO table (columns) VALUES (?, ...)" that is reused for every row.
class Inserter {
public:
    Inserter(Database& db, std::string_view table, std::initializer_list<std::string_view> columns);
    ~Inserter();
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    void operator()(std::initializer_list<Value> values);

private:
    Database& db_;
    std::string table_;
    std::size_t columnCount_ = 0;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace sampledb
