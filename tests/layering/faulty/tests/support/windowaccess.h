#pragma once
// faulty/tests/support/windowaccess.h
