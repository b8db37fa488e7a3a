// The COB-IDs of the PDOs an instrument family sends, in the order they are
// registered with the bridge library.
#pragma once

#include <array>
#include <cstdint>

// Brush-motor product IDs that report their zoom position by PDO.
inline constexpr int32_t CAN_BRMOTOR_PRODUCT_D5 = 0x267215D5;
inline constexpr int32_t CAN_BRMOTOR_PRODUCT_D7 = 0x267215D7;  // the second such product

// The COB-IDs to register, in order.
struct PdoCobIds {
    std::array<uint32_t, 5> ids{};  // the first `count` are used
    int32_t count = 0;              // COB-IDs in `ids`
};

// `turret` and `zoom` are the objective turret and zoom changer kinds,
// `brushMotorProductId` the product ID of node 63.
PdoCobIds can_pdo_cob_ids(int32_t systemType, int32_t turret, int32_t zoom, int32_t brushMotorProductId);
