"""Outside-in tests of the installed VantorGUI_Unix.

The program runs in a private installation root, on its own Xvfb display
and D-Bus session, with the accessibility bridge loaded, and is driven
only through what it shows: widgets found by role and accessible name,
pressed through their actions, read back through their states and texts.
"""
