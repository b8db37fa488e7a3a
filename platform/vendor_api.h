// Declaring the exports of a vendor library. A contract header (one per
// vendor library, in the subsystem that binds it) declares each export with
// KELM_VENDOR_API, so that
//  - the library's binding takes the export's type from the declaration
//    (DynamicLibrary::function<decltype(Export)>("Export")) and never links it;
//  - the library's simulator, built with hidden visibility, exports exactly
//    these names, unmangled, and nothing else.
// Contract types are fixed-width and packed where the vendor's layout is.
#pragma once

#if defined(__GNUC__)
// Exports a name from a library built with hidden visibility.
#define KELM_VENDOR_VISIBLE __attribute__((visibility("default")))
#else
// Nothing where visibility is not known.
#define KELM_VENDOR_VISIBLE
#endif

#ifdef __cplusplus
// Declares one export: unmangled and visible.
#define KELM_VENDOR_API extern "C" KELM_VENDOR_VISIBLE
// Opens a block of unmangled declarations.
#define KELM_VENDOR_BEGIN extern "C" {
// Closes a KELM_VENDOR_BEGIN block.
#define KELM_VENDOR_END }
#else
// Declares one export: visible.
#define KELM_VENDOR_API KELM_VENDOR_VISIBLE
// Nothing in C.
#define KELM_VENDOR_BEGIN
// Nothing in C.
#define KELM_VENDOR_END
#endif

#ifdef __cplusplus
// A binding's table member for one export of a contract's export list
// (X(group, export)): a pointer of the declared export's type, named as the
// export. See util/vendor_binding.h.
#define KELM_VENDOR_MEMBER(group, name) decltype(&::name) name = nullptr;
#endif
