#pragma once
// platform/sys/sys.h
