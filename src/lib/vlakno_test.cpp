/*
 * Checks that the start-up thread gets at least the requested 8 MiB stack but less than 1 MiB
 * more, carries its name cut to 15 bytes, and can hold a 4 MiB local.
 */
#include "lib/vlakno.h"

#include <gtest/gtest.h>
#include <pthread.h>

TEST(VlaknoSpustenia, MaZasobnik8MiBAMeno) {
  std::size_t zasobnik = 0;
  char meno[16] = {};
  bool bezalo = false;
  ASSERT_TRUE(spusti_na_vlakne(ZASOBNIK_SPUSTENIA, "kontext-aplikacie-dlhe", [&] {
    pthread_attr_t a;
    // Reads the running thread's actual attributes, because the size it gets may be above the one
    // asked for.
    pthread_getattr_np(pthread_self(), &a);
    pthread_attr_getstacksize(&a, &zasobnik);
    pthread_attr_destroy(&a);
    pthread_getname_np(pthread_self(), meno, sizeof meno);
    // Half the stack as one local: overflows any small stack.
    volatile char velke[4 * 1024 * 1024];
    velke[0] = 1;
    velke[sizeof velke - 1] = 1;
    bezalo = velke[0] == 1;
  }));
  EXPECT_TRUE(bezalo);
  EXPECT_GE(zasobnik, ZASOBNIK_SPUSTENIA);
  EXPECT_LT(zasobnik, ZASOBNIK_SPUSTENIA + 1024 * 1024);
  EXPECT_STREQ(meno, "kontext-aplikac");
}
