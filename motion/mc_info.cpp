/*
 * Creates, frees and indexes McInfo records. The first allocation in the process registers
 * mc_release_slot with sb_release. Records are zero-filled through the memory hooks, with non-zero
 * markers for the closed handle and the empty stacks. Freeing also deletes every axis's correction
 * tables and the two stacks. mc_find_axes fills the named-axis indices by scanning the axis
 * labels.
 */
#include "motion/mc_info.h"

#include "calibration/sb_release.h"
#include "motion/mc_model.h"

#include "util/memhooks.h"

namespace {

uint16_t axis_labelled(const McInfo& info, char label) {
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        // The first matching entry wins when a label appears twice.
        if (info.axes[i].label == label) return static_cast<uint16_t>(i);
    }
    return MC_AXIS_NOT_FOUND;
}

}  // namespace

McInfo* mc_alloc_info() {
    // Whoever makes a record makes sb_release able to close and free it.
    static const bool release_registered = sb_add_release_hook(mc_release_slot);
    (void)release_registered;
    auto* info = static_cast<McInfo*>(gl_mem_calloc(1, sizeof(McInfo)));
    if (info == nullptr) return nullptr;
    // Zero is not the "closed" or "empty" marker, so these fields must be set after calloc.
    info->handle = MC_HANDLE_CLOSED;
    info->joyStackIndex = -1;
    info->posReportStackIndex = -1;
    return info;
}

void mc_release_corrections(McAxis* axis) {
    delete axis->fwdTable;
    delete axis->invTable;
    // Clearing the pointers means a later release does not delete the same table again.
    axis->fwdTable = nullptr;
    axis->invTable = nullptr;
}

void mc_free_info(McInfo* info) {
    if (info == nullptr) return;
    for (McAxis& axis : info->axes) mc_release_corrections(&axis);
    gl_mem_free(info->joyStack);
    gl_mem_free(info->posReportStack);
    gl_mem_free(info);
}

void mc_find_axes(McInfo* info) {
    info->x_axis = axis_labelled(*info, 'X');
    // The 'r' label is used only when there is no 'X' axis.
    if (info->x_axis == MC_AXIS_NOT_FOUND) info->x_axis = axis_labelled(*info, 'r');
    info->y_axis = axis_labelled(*info, 'Y');
    info->z_axis = axis_labelled(*info, 'Z');
    info->roll_axis = axis_labelled(*info, 'R');
    info->pitch_axis = axis_labelled(*info, 'P');
    info->t_axis = axis_labelled(*info, 'T');
    info->a_axis = axis_labelled(*info, 'A');
    info->a2_axis = axis_labelled(*info, 'a');
    info->b_axis = axis_labelled(*info, 'B');
    info->b2_axis = axis_labelled(*info, 'b');
}
