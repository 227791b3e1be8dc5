// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace qmgr {

struct Blob {
    const void* data = nullptr;
    std::size_t size = 0;
};

// A statement prepared once and reused. Each use binds its parameters, steps, and ends with
// reset() (done by Use's destructor), so no read transaction outlives the call that needed it.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds, steps and reads one use of the statement; resets it when it goes out of scope.
    class Use {
    public:
        explicit Use(Statement& statement) : m_statement(statement.m_statement) {}
        Use(Use&& other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)) {}
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Use& operator=(Use&&) = delete;

        void bind(int index, std::int64_t value);
        void bind(int index, std::string_view text);
        void bind(int index, Blob blob);
        void bind(int index, std::nullptr_t);

        // True while a row is available; false when done. Throws StoreError on failure.
        bool step();
        void run(); // steps a statement that returns no row

        std::int64_t integer(int column) const;
        const void* blob(int column) const;
        int blobSize(int column) const;

    private:
        sqlite3_stmt* m_statement = nullptr;
    };

    // A use with its parameters bound in order (?1, ?2, ...).
    template <class... Parameters> Use use(const Parameters&... parameters)
    {
        Use use(*this);
        int index = 0;
        (use.bind(++index, parameters), ...);
        return use;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Throws StoreError for an SQLite result code that is not a success, with the connection's
// extended code and system error number for it.
void check(sqlite3* db, int code);

} // namespace qmgr
