"""The simulated device's database: a MongoDB wire-protocol server.

Speaks what a device's MongoDB answers to the lanscry client (handshake,
find/getMore cursors, database and collection listings, the failCommand
fail point) plus a few `sandbox*` control commands the tests use.
"""
