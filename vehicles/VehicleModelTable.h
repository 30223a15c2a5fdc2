#pragma once

#include "core/registry/ServiceTypes.h"
#include "vehicles/VehicleDataManager.h"
#include "vehicles/VehicleObjectTypes.h"

#include <cstddef>
#include <cstdint>

/// One model's record in the model table (22 bytes).
struct VehicleModelRecord
{
    static constexpr size_t kNameBytes = 18;
    /// Names are compared over at most this many characters.
    static constexpr size_t kComparedName = 16;

    uint8_t m_class;
    /// The kind of driver the model's traffic carries (it picks their character group).
    uint8_t m_driverKind;
    /// EFlag bits.
    uint16_t m_flags;
    /// Zero-terminated within its 18 bytes (a name that fills them is cut there).
    char m_name[kNameBytes];
};
static_assert(sizeof(VehicleModelRecord) == 22);

/// The table of model records ("VSCT", service 197): the first table attached is kept while it is
/// attached; a model's record is found by the 12-bit index of its id.
class VehicleModelTable : public VehicleDataManager
{
public:
    /// Bits of a model record's flags.
    static constexpr uint32_t kFlagAmbient = 0x02; ///< selectable as a replacement and for traffic
    static constexpr uint32_t kFlagSpecial = 0x10; ///< a class-group rule: not a plain model
    static constexpr uint32_t kFlagRare = 0x20;    ///< a class-group rule
    static constexpr uint32_t kFlagGroup40 = 0x40; ///< a class-group rule
    static constexpr size_t kHeaderBytes = 8;
    static constexpr uint32_t kIndexMask = 0xFFF;
    static constexpr uint32_t kHandlerCapacity = 64;

    VehicleModelTable();
    ~VehicleModelTable() override;

    /// Keeps the table unless one is set.
    virtual void SetTable(const uint8_t* table, size_t size);
    /// Clears the table when it is the set one.
    virtual void ClearTable(const uint8_t* table);
    /// The header's record count, bounded by the records the entry holds; 0 without a table.
    virtual uint32_t GetRecordCount() const;
    /// The record of the model's index, or null.
    virtual const VehicleModelRecord* FindModel(uint32_t modelId) const;

    const uint8_t* GetTable() const { return m_table; }

private:
    const uint8_t* m_table = nullptr;
    size_t m_size = 0;
};

/// The handler of a "VSCT" chunk: offers the entry's data to the model table and takes it back.
class ModelTableListener : public VehicleDataListener
{
public:
    ModelTableListener();

protected:
    void OnAttach(const uint8_t* data, size_t size) override;
    void OnDetach(const uint8_t* data) override;
};

TAMSOL_SERVICE_TYPE(EVehicleService_ModelTable, VehicleModelTable);
