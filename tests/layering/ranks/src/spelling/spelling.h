#pragma once
// spelling/spelling.h
