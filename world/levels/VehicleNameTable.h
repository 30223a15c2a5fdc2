#pragma once

#include <cstdint>
#include <memory>

/// The vehicle names the development menu offers, read from the vehicle list file. The game flow
/// allocates the one table before the level list is read and frees it at its end; nothing is
/// read while it does not exist.
class VehicleNameTable
{
public:
    static constexpr const char* kVehicleFilePath = "Vehicles\\Vehicles.txt";
    static constexpr uint32_t kMaxNames = 200;
    static constexpr uint32_t kNameBytes = 128;
    /// The development menu's choice and cursor while nothing is chosen.
    static constexpr int32_t kNothingChosen = -1;

    /// One name with its place in the list.
    struct Entry
    {
        char m_name[kNameBytes] = {};
        int32_t m_index = 0;
    };

    static void Allocate();
    static void Free();
    static bool IsAllocated();
    /// The run's table, or null while it does not exist.
    static VehicleNameTable* Get();

    /// Fills the table from the vehicle list file (each quoted name in order; the quoted
    /// "ENDVEHCILES" and every word are passed over); false when the file cannot be read. Names
    /// past the table's size are refused with a report.
    bool Read(const char* path = kVehicleFilePath);
    /// Reads the run's table when it exists; true when there is nothing to read or it was read.
    static bool ReadAllocated(const char* path = kVehicleFilePath);

    /// The index of the first name equal to `name` without regard to case; the first entry's index
    /// when none is, or the list is empty; 0 while the table does not exist.
    static int32_t FindIndex(const char* name);
    int32_t FindIndexIn(const char* name) const;
    int32_t GetCount() const { return m_count; }
    /// The n-th entry, or null past the count.
    const Entry* GetEntry(int32_t n) const;

    int32_t GetDevMenuVehicle() const { return m_devMenuVehicle; }
    int32_t GetDevMenuVehicleCursor() const { return m_devMenuVehicleCursor; }
    void SetDevMenuVehicle(int32_t vehicle, int32_t cursor)
    {
        m_devMenuVehicle = vehicle;
        m_devMenuVehicleCursor = cursor;
    }

private:
    Entry m_entries[kMaxNames];
    int32_t m_count = 0;
    int32_t m_devMenuVehicle = kNothingChosen;
    int32_t m_devMenuVehicleCursor = kNothingChosen;
};
