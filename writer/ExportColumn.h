#pragma once

#include <QByteArray>
#include <QString>

class DataAccessField; // the query field a column reads; the writer never looks inside it
struct ExportColumn;

// Turns the current row into the bytes of one cell. Called once per row and column, so it is a
// plain function pointer with a context: no allocation, no lookup by name, no virtual dispatch.
// The function appends the cell's bytes to `out` (the output buffer itself, or a scratch buffer)
// and must not touch what is already there.
class ValueFunction
{
public:
    using Function = void (*)(void* context, const ExportColumn& column, QByteArray& out);

    ValueFunction() = default; // none: the column's command decides what is written
    ValueFunction(Function function, void* context) : function_(function), context_(context) {}

    // Binds a member `void T::F(const ExportColumn&, QByteArray& out)` of an object:
    //   ValueFunction::Of<&ExpEngine::TextValue>(this)
    template <auto Member, class T>
    static ValueFunction Of(T* object)
    {
        return ValueFunction(
            [](void* context, const ExportColumn& column, QByteArray& out) {
                (static_cast<T*>(context)->*Member)(column, out);
            },
            object);
    }

    explicit operator bool() const noexcept { return function_ != nullptr; }
    void operator()(const ExportColumn& column, QByteArray& out) const { function_(context_, column, out); }

private:
    Function function_ = nullptr;
    void* context_ = nullptr;
};

// What a column without a value function writes.
enum ColumnCommand : int {
    WriteNothing = 0,
    WriteColumnText = 1, // the column's text, as a field
    EndLineCommand = 2,  // CR LF in the middle of the row
    // any other value writes nothing
};

// One column of the table being written, in file order.
struct ExportColumn
{
    const DataAccessField* field = nullptr; // the query field it reads, or none (literal columns)
    QString fieldName;                      // that field's name, for the trace of the first line
    QByteArray text;                        // the fixed text of a literal column
    ValueFunction value;                    // none for literal and command columns
    int command = WriteNothing;             // used only when there is no value function
};
