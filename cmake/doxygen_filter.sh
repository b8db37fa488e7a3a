#!/bin/sh
# Doxygen input filter: the headers document their declarations with plain
# line comments. A comment line documents what follows it; a comment after
# a member documents that member.
sed -e 's|^\([[:space:]]*\)// |\1/// |' -e 's|^\([[:space:]]*\)//$|\1///|' \
    -e 's|\([;,{]\)\([[:space:]]*\)// |\1\2///< |' "$1"
