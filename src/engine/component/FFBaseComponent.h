#pragma once

// The plain base of the engine components: not copyable, destroyed through the base, and carrying
// the caller's untyped pointer.

namespace lumavid {

class TFFBaseComponent {
public:
    virtual ~TFFBaseComponent() = default;
    TFFBaseComponent(const TFFBaseComponent&) = delete;
    TFFBaseComponent& operator=(const TFFBaseComponent&) = delete;

    // Kept for the caller, never dereferenced.
    void* UserData() const { return FUserData; }
    void SetUserData(void* value) { FUserData = value; }

protected:
    TFFBaseComponent() = default;

private:
    void* FUserData = nullptr;
};

} // namespace lumavid
