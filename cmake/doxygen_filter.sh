#!/bin/sh
# Doxygen input filter: the headers document their declarations with plain
# line comments. A comment line documents what follows it; a comment after
# a member documents that member. The comment at the top of a header
# describes the file: marking every header a documented file (on the line of
# its "#pragma once", so line numbers stay true) makes Doxygen list, and
# check, the free functions, types and constants it declares, which it
# otherwise leaves out of the reference unchecked.
sed -e 's|^\([[:space:]]*\)// |\1/// |' -e 's|^\([[:space:]]*\)//$|\1///|' \
    -e 's|\([;,{]\)\([[:space:]]*\)// |\1\2///< |' \
    -e 's|^#pragma once$|/** \\file */ #pragma once|' "$1"
