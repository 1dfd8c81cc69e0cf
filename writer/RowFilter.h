#pragma once

// Decides for the current row whether WriteTable writes it (true) or skips it (false). Called once
// per row before anything of the row is written, so it is a plain function pointer with a context.
class RowFilter
{
public:
    using Function = bool (*)(void* context);

    RowFilter() = default; // none: every row is written
    RowFilter(Function function, void* context) : function_(function), context_(context) {}

    // Binds a member `bool T::F()` of an object: RowFilter::Of<&ExpEngine::IsIncludedStudent>(this)
    template <auto Member, class T>
    static RowFilter Of(T* object)
    {
        return RowFilter([](void* context) { return (static_cast<T*>(context)->*Member)(); }, object);
    }

    explicit operator bool() const noexcept { return function_ != nullptr; }
    bool operator()() const { return function_(context_); }

private:
    Function function_ = nullptr;
    void* context_ = nullptr;
};
