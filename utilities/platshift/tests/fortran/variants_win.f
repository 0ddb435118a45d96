c     One source, three platforms: each variant compiles only when the
c     marked lines' commands were applied to it as intended.
      program variants
      implicit none
      integer plat
c     real plat
      character*(*) s
      parameter (s = 'a\b')
      integer n
      parameter (n = 1 / (1 - abs(len(s) - 3)))
      plat = n
      call show(int(plat),
     &  3)
      end
 
      subroutine show(x, k)
      implicit none
      integer x
      integer k
      print *, x, k
      end
